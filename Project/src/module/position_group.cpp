// The coordinates panel "坐标": four edges of the inspected window and the pointer position.
#include "Project/src/module/position_group.h"

#include <memory>

#include "Project/gui/gui.h"
#include "Project/platform/debug_output.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/inspection_calls.h"
#include "Project/src/module/inspection_fields.h"

namespace module {

void position_group_module() {
    toolkit::Group& frame = Store::root->set_init_labelframe(L"坐标", 180, 356, 320, 144);
    auto panel = std::make_unique<GUI>(frame, *Store::root);
    // Each label names a corner, but the field beside it shows one edge: "窗口左上" the top edge,
    // "窗口右上" the right, "窗口左下" the left, "窗口右下" the bottom.
    panel->set_label({
        {L"窗口左上", {{"x", 12}, {"y", 8}}},
        {L"窗口右上", {{"x", 164}, {"y", 8}}},
        {L"窗口左下", {{"x", 12}, {"y", 48}}},
        {L"窗口右下", {{"x", 164}, {"y", 48}}},
        {L"坐标 x, y", {{"x", 12}, {"y", 88}}},
    });
    panel->set_entry({
        {{"x", 72}, {"y", 4}, {"width", 80}, {"var", L"var_top"}},
        {{"x", 224}, {"y", 4}, {"width", 80}, {"var", L"var_right"}},
        {{"x", 72}, {"y", 44}, {"width", 80}, {"var", L"var_left"}},
        {{"x", 224}, {"y", 44}, {"width", 80}, {"var", L"var_bottom"}},
        {{"x", 72}, {"y", 84}, {"width", 232}, {"var", L"var_point"}},
    });
    vars_dict = &panel->get_local_vars();
    panels.position_group = std::move(panel);
}

void position_group_show_menu(HWND hwnd, platform::point point) {
    try {
        // The rectangle is read before any field changes, so a failed query leaves all five as they were.
        const platform::rect r = inspection_calls.window_rect(hwnd);
        if (vars_dict == nullptr) return;
        auto& vars = *vars_dict;
        show(*vars.at(L"var_left"), static_cast<long long>(r.left));
        show(*vars.at(L"var_top"), static_cast<long long>(r.top));
        show(*vars.at(L"var_right"), static_cast<long long>(r.right));
        show(*vars.at(L"var_bottom"), static_cast<long long>(r.bottom));
        show(*vars.at(L"var_point"), point);
    } catch (...) {
        // Silent by design: the picker's run goes on with the icon whatever happened here.
        platform::debug_failure(L"position_group_show_menu");
    }
}

} // namespace module
