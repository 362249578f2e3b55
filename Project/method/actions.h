// The named actions that button and radio-button records name by text.
#pragma once
#include <string_view>

#include "Project/gui/gui.h"

namespace method {

// The action of that name, or null: the lookup that start-up hands to the main window's builder.
const NamedAction* find_action(std::string_view name);

} // namespace method
