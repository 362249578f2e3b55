// The table of named actions, resolved by name when a button is pressed or a radio button is built.
#include "Project/method/actions.h"

#include <array>

#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/method/target_actions.h"

namespace method {
namespace {

constexpr std::array<NamedAction, 9> actions{{
    {"cycle_click", &cycle_click, nullptr},
    {"clear_cycle_click", &clear_cycle_click, nullptr},
    {"radiobutton_value", nullptr, &radiobutton_value},
    {"set_top", &set_top, nullptr},
    {"set_down", &set_down, nullptr},
    {"set_yop_p", &set_yop_p, nullptr},
    {"kill", &kill, nullptr},
    {"bin", &bin, nullptr},
    // Beyond the eight of the tables that every panel uses: the choice of where a click lands.
    {"click_position_value", nullptr, &click_position_value},
}};

} // namespace

const NamedAction* find_action(std::string_view name) {
    for (const NamedAction& action : actions)
        if (action.name == name) return &action;
    return nullptr;
}

} // namespace method
