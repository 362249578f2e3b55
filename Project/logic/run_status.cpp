// The status line's texts. The run's own settings are named, not the panel's: after a start within the
// last wait of a run, the panel shows new ones while the old ones still click.
#include "Project/logic/run_status.h"

#include <cmath>

#include "Project/logic/value_text.h"

namespace logic {
namespace {

std::wstring settings(const run_report& r) {
    std::wstring text = r.click_type == 1 ? L"鼠标左键" : L"鼠标右键";
    text += L"，每 " + double_text(r.interval) + L" 秒，已点击 " + unsigned_text(r.pairs) + L" 次";
    if (r.limit != 0) text += L"（共 " + unsigned_text(r.limit) + L" 次）";
    return text;
}

} // namespace

std::wstring run_status_text(const run_report& r) {
    using state = run_report::state;
    const std::wstring gone = r.target_gone ? L"目标窗口已不存在，点击继续。" : L"";
    switch (r.what) {
    case state::rest:
        return L"";
    case state::running:
        return gone + L"正在点击：" + settings(r);
    case state::stopping: {
        // Never "约 0 秒后" while the wait still lasts.
        const double tenths = std::ceil(std::fmax(r.seconds_left, 0.0) * 10.0);
        return L"已停止：本次等待结束时生效（约 " + double_text(std::fmax(tenths, 1.0) / 10.0) + L" 秒后）";
    }
    case state::old_settings:
        return gone + L"仍按原设置点击（新设置在下次启动时生效）：" + settings(r);
    }
    return L"";
}

} // namespace logic
