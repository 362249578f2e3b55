// Naming and reading hotkeys with modifiers. The order is fixed, so that one combination has one
// name, and the name can be compared whole, as a plain key's is.
#include "Project/logic/hotkey_combination.h"

#include <array>

namespace logic {
namespace {

struct named_modifier {
    std::uint8_t bit;
    std::wstring_view prefix;
};
constexpr std::array<named_modifier, 4> modifiers_in_order{{
    {ctrl_held, L"CTRL+"},
    {alt_held, L"ALT+"},
    {shift_held, L"SHIFT+"},
    {win_held, L"WIN+"},
}};

} // namespace

bool is_modifier_name(std::wstring_view key_name) {
    for (std::wstring_view side :
         {L"CTRL_L", L"CTRL_R", L"ALT_L", L"ALT_R", L"SHIFT_L", L"SHIFT_R", L"SHIFT", L"WIN_L", L"WIN_R"})
        if (key_name == side) return true;
    return false;
}

std::wstring combination_name(std::uint8_t modifiers, std::wstring_view key_name) {
    std::wstring name;
    for (const named_modifier& m : modifiers_in_order)
        if ((modifiers & m.bit) != 0) name += m.prefix;
    name += key_name;
    return name;
}

combination split_combination(std::wstring_view text) noexcept {
    combination found;
    std::size_t at = 0;
    for (const named_modifier& m : modifiers_in_order) {
        const std::wstring_view rest = text.substr(at);
        // A prefix counts only with a key's name after it.
        if (rest.size() > m.prefix.size() && rest.substr(0, m.prefix.size()) == m.prefix) {
            found.modifiers |= m.bit;
            at += m.prefix.size();
        }
    }
    found.key_at = at;
    return found;
}

} // namespace logic
