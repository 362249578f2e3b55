// The coordinates panel "坐标" and its update from a window's rectangle and the pointer position.
#pragma once
#include "Project/platform/handle_types.h"
#include "Project/platform/types.h"
#include "Project/src/module/panels.h"
#include "Project/toolkit/toolkit.h"

namespace module {

// The panel builder's text variables by name; set when the panel is built.
inline toolkit::Registry<toolkit::TextVar>*& vars_dict = panels.vars_dict;

void position_group_module();
// Fills the coordinates fields with hwnd's screen rectangle and the pointer position point.
void position_group_show_menu(HWND hwnd, platform::point point);

} // namespace module
