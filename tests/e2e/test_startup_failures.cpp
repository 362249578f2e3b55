// Start-up of the real program when it fails: when the resized copies of its pictures cannot be
// written into Project/static, the failure stops start-up before any window shows; and wherever it
// was started from, the failure is seen: on standard error, or in a box when there is none.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Project/logic/utf8.h"
#include "tests/win/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Unwritable {
    const char* name;
    const wchar_t* file; // made a folder, so that writing the file fails whoever runs the test
};

void PrintTo(const Unwritable& u, std::ostream* os) {
    *os << u.name;
}

class UnwritableCopy : public testing::TestWithParam<Unwritable> {
  protected:
    // The tool fails after its main window exists. Under Wine the first window of a session starts the
    // desktop process, which inherits the starter's standard handles and outlives it; started by the
    // tool, it would keep the capture pipes open after the tool has ended. A window of the test's own
    // makes the desktop exist before the tool runs.
    void SetUp() override {
        desktop_ =
            CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(desktop_, nullptr);
    }
    void TearDown() override {
        if (desktop_ != nullptr) DestroyWindow(desktop_);
    }
    HWND desktop_ = nullptr;
};

// A read-only attribute on the folder would not do: under Wine, as root, it stops no write.
TEST_P(UnwritableCopy, StopsStartUpWithOneLineOnStandardErrorNamingTheFileAndNoWindow) {
    const Unwritable& c = GetParam();
    support::ScratchDir dir;
    fs::create_directory(dir.static_dir() / c.file);
    support::ProcessOptions options;
    options.working_directory = dir.path().wstring();
    options.capture_output = true;
    support::Process tool(support::program_path(), std::move(options));

    const auto code = tool.wait(20s);
    ASSERT_TRUE(code.has_value()) << "the tool kept running";
    EXPECT_NE(*code, 0u);
    const std::string err = tool.errors();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::string file = fs::path(c.file).string();
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_EQ(tool.output().find("当前运行的线程"), std::string::npos) << tool.output();
    EXPECT_EQ(support::find_top_window(L"KestrovaMain", std::nullopt, tool.pid()), nullptr);
    // The folder in the way is left as it was, and no half-made copy beside it.
    EXPECT_TRUE(fs::is_directory(dir.static_dir() / c.file));
    for (const auto& entry : fs::directory_iterator(dir.static_dir()))
        EXPECT_NE(entry.path().extension(), L".tmp") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Assets, UnwritableCopy,
                         testing::Values(Unwritable{"FinderCopy", L"key_temp.png"},
                                         Unwritable{"PlaceholderCopy", L"picture_temp.png"}),
                         [](const testing::TestParamInfo<Unwritable>& info) {
                             return std::string(info.param.name);
                         });

// Explorer, a shortcut, the Start menu: the program starts without standard handles, from a parent
// without a console. The test has no console either while it starts the program.
support::ProcessOptions as_explorer_starts(const support::ScratchDir& dir) {
    FreeConsole();
    support::ProcessOptions options;
    options.working_directory = dir.path().wstring();
    options.no_standard_handles = true;
    return options;
}

// The two folders where the program looks for its pictures: the working folder's, then its own.
std::vector<std::wstring> looked_in(const support::ScratchDir& dir) {
    std::vector<std::wstring> folders{
        (dir.path() / L"Project" / L"static").wstring(),
        (fs::path(support::program_path()).parent_path() / L"Project" / L"static").wstring()};
    for (std::wstring& folder : folders)
        std::replace(folder.begin(), folder.end(), L'/', L'\\');
    return folders;
}

TEST(StartUpFailureSeen, WithoutStandardErrorTheMessageShowsInABoxNamingBothFoldersUntilItIsClosed) {
    support::ScratchDir dir(support::ScratchDir::Assets::none);
    support::Process tool(support::program_path(), as_explorer_starts(dir));

    HWND box = nullptr;
    const bool seen = support::wait_until(
        [&] {
            box = support::find_top_window(L"#32770", L"Kestrova", tool.pid());
            return (box != nullptr && IsWindowVisible(box)) || !tool.running();
        },
        20s);
    ASSERT_TRUE(seen) << "neither a box nor an end";
    ASSERT_NE(box, nullptr) << "the tool ended showing nothing";
    EXPECT_TRUE(tool.running()) << "the box is shown before the tool exits";
    // The main window may exist, made before the icon failed, but never shows: the box stands alone.
    const HWND main = support::find_top_window(L"KestrovaMain", std::nullopt, tool.pid());
    EXPECT_FALSE(main != nullptr && IsWindowVisible(main));

    // The message is the box's static control with the ID 0xFFFF, on Windows as on Wine.
    const std::wstring text = support::window_text(GetDlgItem(box, 0xFFFF));
    EXPECT_NE(text.find(L"kestrova: start-up failed: "), std::wstring::npos) << logic::to_utf8(text);
    // Neither the working folder nor the program's own has the pictures: the box names both.
    for (const std::wstring& folder : looked_in(dir))
        EXPECT_NE(text.find(L"\n" + folder + L"\n"), std::wstring::npos)
            << logic::to_utf8(text) << "\nwithout the line " << logic::to_utf8(folder);
    // An icon beside the message, and one button to close the box with.
    bool icon = false;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
            support::class_name(child) == L"Static" &&
            SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, nullptr) != 0)
            icon = true;
    }
    EXPECT_TRUE(icon);
    EXPECT_NE(support::find_child(box, L"Button"), nullptr);

    PostMessageW(box, WM_COMMAND, IDOK, 0);
    const auto code = tool.wait(20s);
    ASSERT_TRUE(code.has_value()) << "the tool kept running after its box was closed";
    EXPECT_NE(*code, 0u);
}

// Started from a console window, the program writes the line there and shows no box.
TEST(StartUpFailureSeen, StartedFromAConsoleTheLineGoesToThatConsoleAndNoBoxShows) {
    support::ScratchDir dir(support::ScratchDir::Assets::none);
    support::ProcessOptions options = as_explorer_starts(dir);
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    struct Free {
        ~Free() { FreeConsole(); }
    } free_console;
    support::Process tool(support::program_path(), std::move(options));

    HWND box = nullptr;
    const bool ended = support::wait_until(
        [&] {
            box = support::find_top_window(L"#32770", std::nullopt, tool.pid());
            return box != nullptr || !tool.running();
        },
        20s);
    ASSERT_TRUE(ended) << "the tool kept running";
    EXPECT_EQ(box, nullptr) << "a box showed: "
                            << logic::to_utf8(support::window_text(GetDlgItem(box, 0xFFFF)));
    if (box != nullptr) PostMessageW(box, WM_COMMAND, IDOK, 0);
    const auto code = tool.wait(20s);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0u);

    platform::unique_file screen(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                             nullptr));
    ASSERT_TRUE(screen) << GetLastError();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen.get(), &info));
    std::wstring shown(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(screen.get(), shown.data(), static_cast<DWORD>(shown.size()),
                                            COORD{0, 0}, &read));
    shown.resize(read);
    EXPECT_NE(shown.find(L"kestrova: start-up failed: "), std::wstring::npos);
    // The whole message, the two folders included; the console breaks its lines at its width, so
    // the folders are looked for in the text without its line ends and blanks.
    const auto squeezed = [](std::wstring text) {
        std::erase_if(text, [](wchar_t c) { return c == L' ' || c == L'\r' || c == L'\n'; });
        return text;
    };
    for (const std::wstring& folder : looked_in(dir))
        EXPECT_NE(squeezed(shown).find(squeezed(folder)), std::wstring::npos)
            << "the console does not show " << logic::to_utf8(folder) << ":\n"
            << logic::to_utf8(shown);
}

} // namespace
