// The texts of the question before ending a process. A user who answers 是 must know what goes: the
// program by the name Task Manager shows, its ID to tell two copies apart, and the programs it started,
// which for a shell or a launcher can be everything on the screen.
#include "Project/logic/end_question.h"

namespace logic {

std::wstring_view file_name_of(std::wstring_view path) noexcept {
    const std::size_t last = path.find_last_of(L"\\/");
    return last == std::wstring_view::npos ? path : path.substr(last + 1);
}

std::wstring end_question_detail(end_target target, std::wstring_view executable_path,
                                 std::uint32_t process_id) {
    if (target == end_target::none) return L"尚未选取目标窗口，不会结束任何程序。";
    std::wstring named(file_name_of(executable_path));
    named += L"（进程 ID ";
    named += std::to_wstring(process_id);
    named += L"）";
    if (target == end_target::ended) return named + L"已经结束，不会结束任何程序。";
    return named + L"及其启动的程序将被强制结束，未保存的内容会丢失。";
}

} // namespace logic
