// Reading the click interval that the user typed.
#pragma once
#include <optional>
#include <string_view>

namespace logic {

// Accepts exactly: optional white space; an optional sign; digits with an optional decimal point
// (digits on at least one side); an optional exponent (e or E, optional sign, digits); optional
// white space. Returns the value when it is finite and greater than zero, nothing otherwise.
std::optional<double> read_interval(std::wstring_view text);

} // namespace logic
