// The named actions that button and radio-button records name by text.
#pragma once
#include <string>
#include <string_view>

namespace method {

struct NamedAction {
    std::string_view name;
    void (*no_argument)(); // for records without an argument; null when it needs one
    void (*one_argument)(
        std::wstring_view); // for records with fun_p, and radio buttons; null when it takes none
};

// The action of that name, or null.
const NamedAction* find_action(std::string_view name);

} // namespace method
