// Reading the number of clicks after which a run stops.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace logic {

// The count the user typed: white space before and after is ignored; then ASCII digits only, no
// sign, no point. An empty text, or one of white space only, is 0: no limit, as a run goes on until
// it is stopped. Refused (nothing): anything else, and a number beyond 4294967295.
std::optional<std::uint32_t> read_click_count(std::wstring_view text);

} // namespace logic
