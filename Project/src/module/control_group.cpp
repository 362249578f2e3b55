// The control panel "控制": five buttons acting on the target and on the tool's own window.
#include "Project/src/module/control_group.h"

#include <memory>

#include "Project/gui/gui.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/panels.h"

namespace module {

void control_group_module() {
    toolkit::Group& group = Store::root->set_init_labelframe(L"控制", 436, 356, 180, 144);
    panels.control_group = std::make_unique<GUI>(group, *Store::root);
    GUI& control_group = *panels.control_group;
    // Table order is creation order; on screen the pinning pair forms the first row.
    control_group.set_button({
        {L"窗口前台", {{"x", 12}, {"y", 48}, {"callback", L"set_top"}}},
        {L"取消置顶", {{"x", 96}, {"y", 8}, {"callback", L"set_down"}}},
        {L"脚本置顶", {{"x", 12}, {"y", 8}, {"callback", L"set_yop_p"}}},
        {L"结束进程", {{"x", 96}, {"y", 48}, {"callback", L"kill"}, {"btn_style", L"danger"}}},
        {L"打开文件所在位置", {{"x", 32}, {"y", 88}, {"callback", L"bin"}}},
    });
}

} // namespace module
