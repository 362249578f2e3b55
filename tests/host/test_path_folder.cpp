// The folder that holds a file, for the path forms Windows gives.
#include "Project/logic/path_folder.h"
#include "Project/logic/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderOf, Table) {
    const struct {
        std::wstring_view path;
        std::wstring_view folder;
    } cases[] = {
        {LR"(C:\a\b.exe)", LR"(C:\a)"},
        {LR"(C:\a b\c.exe)", LR"(C:\a b)"},
        {LR"(C:\Program Files (x86)\App\app.exe)", LR"(C:\Program Files (x86)\App)"},
        {LR"(C:\x.exe)", LR"(C:\)"},
        {LR"(C:/x.exe)", LR"(C:/)"},
        {LR"(c:\x.exe)", LR"(c:\)"},
        {LR"(C:/a/b.exe)", LR"(C:/a)"},
        {LR"(C:\a/b\c.exe)", LR"(C:\a/b)"},
        {LR"(C:\a\\b.exe)", LR"(C:\a)"},
        {LR"(C:\a\/\b.exe)", LR"(C:\a)"},
        {LR"(C:\\x.exe)", LR"(C:\)"},
        {LR"(C:\a\)", LR"(C:\a)"}, // a path that ends with a separator: the part before it
        {LR"(C:\)", LR"(C:\)"},
        {LR"(\\server\share\x.exe)", LR"(\\server\share)"},
        {LR"(\\server\share\dir\x.exe)", LR"(\\server\share\dir)"},
        {LR"(\\?\C:\x.exe)", LR"(\\?\C:\)"},
        {LR"(\\?\C:\dir\x.exe)", LR"(\\?\C:\dir)"},
        {LR"(\x.exe)", LR"(\)"},
        {LR"(/x.exe)", LR"(/)"},
        {LR"(\)", LR"(\)"},
        {LR"(a\b.exe)", LR"(a)"},
        {LR"(1:\x.exe)", LR"(1:)"}, // no drive letter, so no root
        {LR"(C:x.exe)", LR"(C:)"},  // drive-relative: the current folder of drive C
        {L"x.exe", L""},
        {L"", L""},
        {L"C", L""},
        {LR"(D:\游戏\启动.exe)", LR"(D:\游戏)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::folder_of(c.path), c.folder) << logic::to_utf8(c.path);
}

} // namespace
