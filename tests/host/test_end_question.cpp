// The line under the question before ending the target's process, for each state of the target.
#include "Project/logic/end_question.h"

#include <gtest/gtest.h>

#include "Project/logic/utf8.h"

namespace {

using logic::end_target;

// The state picks the sentence: a running target is named with a warning about lost work, an ended
// one is named but nothing will be ended, and with none the path and ID are ignored even when
// given.
TEST(EndQuestionDetail, Table) {
    const struct {
        end_target target;
        std::wstring_view path;
        // The ID must print as unsigned: 4294967292 is above the signed 32-bit range and would
        // come out there as -4.
        std::uint32_t id;
        std::wstring_view detail;
    } cases[] = {
        {end_target::running, LR"(C:\windows\system32\notepad.exe)", 1234,
         L"notepad.exe（进程 ID 1234）及其启动的程序将被强制结束，未保存的内容会丢失。"},
        {end_target::running, LR"(D:\下载\后台 工具\kestrova.exe)", 4294967292u,
         L"kestrova.exe（进程 ID 4294967292）及其启动的程序将被强制结束，未保存的内容会丢失。"},
        {end_target::running, L"C:/tools/my app.exe", 8,
         L"my app.exe（进程 ID 8）及其启动的程序将被强制结束，未保存的内容会丢失。"},
        {end_target::running, L"x.exe", 16,
         L"x.exe（进程 ID 16）及其启动的程序将被强制结束，未保存的内容会丢失。"},
        {end_target::ended, LR"(C:\windows\notepad.exe)", 1234,
         L"notepad.exe（进程 ID 1234）已经结束，不会结束任何程序。"},
        {end_target::none, L"", 0, L"尚未选取目标窗口，不会结束任何程序。"},
        // Without a target the remains of nothing are named.
        {end_target::none, LR"(C:\windows\notepad.exe)", 1234, L"尚未选取目标窗口，不会结束任何程序。"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::end_question_detail(c.target, c.path, c.id), c.detail) << logic::to_utf8(c.path);
}

// The name is what follows the last separator of either kind, so C:\a/b\c.exe gives c.exe. Without
// a separator the whole text is the name, and after a trailing one it is empty.
TEST(FileNameOf, Table) {
    const struct {
        std::wstring_view path, name;
    } cases[] = {
        {LR"(C:\a\b.exe)", L"b.exe"}, {L"C:/a/b.exe", L"b.exe"}, {LR"(C:\a/b\c.exe)", L"c.exe"},
        {L"b.exe", L"b.exe"},         {LR"(C:\a\)", L""},        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::file_name_of(c.path), c.name) << logic::to_utf8(c.path);
}

} // namespace
