// Started from another folder (a shortcut whose working folder is elsewhere, a console in another
// folder): the program finds Project\static beside itself when the working folder has none, and
// starts as it does from its own folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Project/logic/utf8.h"
#include "tests/win/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A copy of the program with its pictures beside it, as the zip unpacks, and a working folder
// elsewhere without any.
struct Unpacked {
    support::ScratchDir scratch{support::ScratchDir::Assets::none};
    fs::path program_folder = scratch.path() / L"程序 folder";
    fs::path elsewhere = scratch.path() / L"elsewhere";
    fs::path program = program_folder / L"kestrova.exe";
    Unpacked() {
        fs::create_directories(elsewhere);
        support::copy_shipped_assets(support::assets_dir(), program_folder / L"Project" / L"static");
        fs::copy_file(support::program_path(), program);
    }
};

TEST(StartFromAnotherFolder, FindsThePicturesBesideTheProgramAndShowsItsWindow) {
    const struct {
        const char* how;
        bool console;
    } starts[] = {{"from a shortcut, with no standard handles", false}, {"from a console", true}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.how);
        Unpacked unpacked;
        support::ProcessOptions options;
        options.working_directory = unpacked.elsewhere.wstring();
        options.no_standard_handles = true;
        FreeConsole();
        if (start.console) {
            ASSERT_TRUE(AllocConsole()) << GetLastError();
        }
        support::Process tool(unpacked.program.wstring(), std::move(options));
        HWND main = nullptr, box = nullptr;
        const bool shown = support::wait_until(
            [&] {
                main = support::find_top_window(L"KestrovaMain", std::nullopt, tool.pid());
                box = support::find_top_window(L"#32770", std::nullopt, tool.pid());
                return (main != nullptr && IsWindowVisible(main)) || box != nullptr || !tool.running();
            },
            20s);
        if (start.console) FreeConsole();
        ASSERT_TRUE(shown) << "neither a window nor an end";
        EXPECT_EQ(box, nullptr) << "a box showed: "
                                << logic::to_utf8(support::window_text(GetDlgItem(box, 0xFFFF)));
        if (box != nullptr) PostMessageW(box, WM_COMMAND, IDOK, 0);
        ASSERT_NE(main, nullptr) << "the tool ended without its window";
        // The copies it writes at every start are beside the program, and none in the working folder.
        EXPECT_TRUE(fs::exists(unpacked.program_folder / L"Project" / L"static" / L"key_temp.png"));
        EXPECT_FALSE(fs::exists(unpacked.elsewhere / L"Project"));
        PostMessageW(main, WM_CLOSE, 0, 0);
        const auto code = tool.wait(20s);
        ASSERT_TRUE(code.has_value()) << "the tool kept running after its window was closed";
        EXPECT_EQ(*code, 0u);
    }
}

// The working folder's own pictures come first, when it has them.
TEST(StartFromAnotherFolder, AWorkingFolderWithPicturesIsUsedBeforeTheProgramsOwn) {
    Unpacked unpacked;
    support::copy_shipped_assets(support::assets_dir(), unpacked.elsewhere / L"Project" / L"static");
    support::ProcessOptions options;
    options.working_directory = unpacked.elsewhere.wstring();
    options.capture_output = true;
    support::Process tool(unpacked.program.wstring(), std::move(options));
    HWND main = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            main = support::find_top_window(L"KestrovaMain", std::nullopt, tool.pid());
            return (main != nullptr && IsWindowVisible(main)) || !tool.running();
        },
        20s));
    ASSERT_NE(main, nullptr) << tool.errors();
    EXPECT_TRUE(fs::exists(unpacked.elsewhere / L"Project" / L"static" / L"key_temp.png"));
    EXPECT_FALSE(fs::exists(unpacked.program_folder / L"Project" / L"static" / L"key_temp.png"));
    PostMessageW(main, WM_CLOSE, 0, 0);
    const auto code = tool.wait(20s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
}

} // namespace
