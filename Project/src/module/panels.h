// What the four panels keep for as long as the main window lives: their builders, the variable and the
// pictures their widgets show, the click engine's view of the background-click panel, the
// references the picker writes through, and the group each panel made.
#pragma once
#include <array>
#include <memory>

#include "Project/gui/gui.h"
#include "Project/method/click_engine.h"
#include "Project/toolkit/toolkit.h"

namespace module {

enum class panel { background_click, position, window_information, control };

// Start-up's order: the background-click panel first, since it publishes the fields the workers read.
inline constexpr std::array<panel, 4> panels_in_order{panel::background_click, panel::position,
                                                      panel::window_information, panel::control};

// The order of the keyboard's focus through the panels: the left column from the top, then the right.
inline constexpr std::array<panel, 4> panels_in_focus_order{panel::window_information, panel::position,
                                                            panel::control, panel::background_click};

// Every member with its start value, the one before any panel is built. A panel's build replaces what
// an earlier build of it left; reset_program_state (program_state.h) puts them all back with one
// assignment, module::panels = {}, which also unregisters the click engine's view.
struct panel_parts {
    // The background-click panel: Store points into this builder's registries, the radio buttons show
    // the click type's variable, and the click engine draws through the view.
    std::unique_ptr<GUI> background_click_labelframe;
    std::unique_ptr<toolkit::TextVar> click_type_var;
    // The variable of the "点击位置" choice: 1 the corner, 2 the picked point.
    std::unique_ptr<toolkit::TextVar> click_position_var;
    std::unique_ptr<method::click_view> click_view;

    // The coordinates panel; vars_dict points into its builder's registry.
    std::unique_ptr<GUI> position_group;
    toolkit::Registry<toolkit::TextVar>* vars_dict = nullptr;

    // The window-information panel; window_information_vars points into its builder's registry, and
    // its canvases, owned by its group, show the two pictures by reference.
    std::unique_ptr<GUI> window_information_group;
    toolkit::Registry<toolkit::TextVar>* window_information_vars = nullptr;
    std::unique_ptr<toolkit::Image> image_file;
    std::unique_ptr<toolkit::Image> image_file2;
    toolkit::Canvas* finder_canvas = nullptr;
    toolkit::Canvas* icon_canvas = nullptr;
    // The frame around the window the picker shows, while a drag from the finder lasts.
    std::unique_ptr<toolkit::ScreenFrame> pointer_frame;

    // The control panel's builder. Its buttons find their actions by name and need it no more once
    // built; it is kept as the others are, for as long as its group.
    std::unique_ptr<GUI> control_group;

    // The group each panel made at its last build, by panel; order_focus finds them here.
    std::array<toolkit::Group*, panels_in_order.size()> built_groups{};
};

inline panel_parts panels;

} // namespace module
