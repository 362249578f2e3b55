// The test support itself: scratch folders, processes, waiting, finding windows and GDI counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Project/logic/utf8.h"
#include "Project/logic/command_line.h"
#include "Project/platform/error.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which lets a test poll for content before
// the file exists. Binary mode keeps line ends as they are on disk.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at line feeds and drops them, but leaves a carriage return at the end of its line. A
// final line feed adds no empty entry: "a\nb" and "a\nb\n" both give two lines, and an empty text
// gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    if (start < text.size()) result.push_back(text.substr(start));
    return result;
}

TEST(ScratchDir, CopiesTheAssetsBecomesCurrentAndIsRemovedAfterwards) {
    // The current folder belongs to the whole process, so it is noted before the scratch folder
    // takes it over and compared once that is gone.
    const fs::path before = fs::current_path();
    fs::path made;
    {
        support::ScratchDir scratch;
        made = scratch.path();
        EXPECT_TRUE(fs::equivalent(fs::current_path(), made));
        for (const wchar_t* name : {L"favicon.ico", L"key.png", L"picture.png"}) {
            const fs::path copy = made / L"Project" / L"static" / name;
            ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
            EXPECT_EQ(file_bytes(copy), file_bytes(support::assets_dir() / name)) << copy;
        }
        // A file and nested folders that ScratchDir did not create itself show that removal takes
        // the whole tree.
        std::ofstream(made / L"extra.txt") << "left behind";
        fs::create_directories(made / L"deep" / L"deeper");
    }
    // Windows does not remove a folder that is some process's current one, so the destructor has
    // to step out of it before deleting.
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), before));
}

// A source folder as a running tool leaves it: its own copies and captures beside the pictures.
TEST(ScratchDir, CopiesOnlyTheShippedPicturesWhateverElseLiesBesideThem) {
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    const fs::path source = scratch.path() / L"source", copy = scratch.path() / L"copy";
    // A folder under a picture-like name checks that directories are left out as well as stray
    // files.
    fs::create_directories(source / L"key_temp.png");
    // Each picture holds its own name as content, so the last check can tell that key.png was
    // copied from key.png.
    for (const wchar_t* name : support::shipped_assets)
        std::ofstream(source / name) << fs::path(name).string();
    std::ofstream(source / L"picture_temp.png") << "written by the tool";
    std::ofstream(source / L"icon.png") << "captured";
    support::copy_shipped_assets(source, copy);
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(copy))
        names.push_back(entry.path().filename().wstring());
    // Directory iteration promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"favicon.ico", L"key.png", L"picture.png"}));
    EXPECT_EQ(file_bytes(copy / L"key.png"), "key.png");
}

// The scopes are nested on purpose: when the second folder goes, the current folder must return to
// the first one, not to where the test began.
TEST(ScratchDir, WithoutAssetsIsEmptyAndEachFolderIsNew) {
    support::ScratchDir first(support::ScratchDir::Assets::none);
    EXPECT_TRUE(fs::is_empty(first.path()));
    const fs::path first_path = first.path();
    {
        support::ScratchDir second(support::ScratchDir::Assets::none);
        EXPECT_NE(second.path(), first_path);
        EXPECT_TRUE(fs::equivalent(fs::current_path(), second.path()));
    }
    EXPECT_TRUE(fs::equivalent(fs::current_path(), first_path));
}

TEST(Process, ArgumentsArriveUnchangedWhateverTheyHold) {
    const std::vector<std::wstring> arguments = {
        L"plain",
        L"two words",
        L"",
        L"say \"hi\"",
        L"trailing\\",
        L"back\\\\slash",
        L"slash\\\"quote",
        L"end space ",
        L"tab\there",
        L"\\\\server\\share\\",
        L"点击目标",
        L"\"",
        L"\\",
        L"a\\\\\"b c\\\\",
    };
    support::ProcessOptions options;
    options.arguments = arguments;
    options.capture_output = true;
    support::Process child(support::fixture_path(L"echo_args"), options);
    const auto code = child.wait(30s);
    ASSERT_TRUE(code.has_value());
    // The fixture ends with the number of arguments it received, so an argument split in two or
    // lost shows here before any text is compared.
    EXPECT_EQ(*code, arguments.size());
    const auto got = lines(child.output());
    // One line comes back for each argument and one more after them. Started without arguments, as
    // in the next test, the fixture prints a single line that begins with cwd=.
    ASSERT_EQ(got.size(), arguments.size() + 1) << child.output();
    for (std::size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(got[i], logic::to_utf8(arguments[i]))
            << "argument " << i << " sent as " << logic::to_utf8(logic::quote_argument(arguments[i]));
}

TEST(Process, GetsWorkingDirectoryAndEnvironmentAndCapturesBothStreams) {
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    const fs::path folder = scratch.path() / L"work dir";
    fs::create_directory(folder);
    support::ProcessOptions options;
    options.working_directory = folder.wstring();
    options.environment = {{L"KESTROVA_ECHO", L"値 with space"}};
    options.capture_output = true;
    support::Process child(support::fixture_path(L"echo_args"), options);
    // The wait gives an optional, and an empty one never equals 0u, so running out of time fails
    // here too. Zero is also the count of arguments sent.
    ASSERT_EQ(child.wait(30s), 0u);
    const auto out = lines(child.output());
    ASSERT_EQ(out.size(), 1u) << child.output();
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the line begins with cwd=.
    ASSERT_EQ(out[0].rfind("cwd=", 0), 0u) << out[0];
    // The folders are compared as file system objects, since the child may spell the same path
    // differently.
    EXPECT_TRUE(fs::equivalent(fs::path(logic::from_utf8(out[0].substr(4))), folder)) << out[0];
    EXPECT_EQ(child.errors(), logic::to_utf8(L"env=値 with space\n"));
}

TEST(Process, EnvironmentIsInheritedWhenNothingIsAdded) {
    SetEnvironmentVariableW(L"KESTROVA_ECHO", L"from parent");
    support::ProcessOptions options;
    options.capture_output = true;
    support::Process child(support::fixture_path(L"echo_args"), options);
    ASSERT_EQ(child.wait(30s), 0u);
    // A null value deletes the variable from this process. The child is not affected, as it
    // received its own copy when it started.
    SetEnvironmentVariableW(L"KESTROVA_ECHO", nullptr);
    EXPECT_EQ(child.errors(), "env=from parent\n");
}

TEST(Process, ManyLinesOfOutputDoNotBlockTheChild) {
    // More than a pipe buffer of text: without background readers the child would block on write.
    support::ProcessOptions options;
    // The loop variable takes a single percent sign because the command is given on the command
    // line; a batch file would need two. With two-byte line ends the 3000 lines come to about 32
    // KB.
    options.arguments = {L"/c", L"for /L %i in (1,1,3000) do @echo line %i"};
    options.capture_output = true;
    support::Process child(L"C:\\windows\\system32\\cmd.exe", options);
    ASSERT_EQ(child.wait(60s), 0u);
    const auto got = lines(child.output());
    ASSERT_EQ(got.size(), 3000u);
    // Only the beginning is compared because cmd ends its lines with a carriage return too, and
    // lines() leaves that in place.
    EXPECT_EQ(got.front().substr(0, 6), "line 1");
    EXPECT_EQ(got.back().substr(0, 9), "line 3000");
}

TEST(Process, WaitTimesOutOnARunningChildAndTerminateEndsIt) {
    support::Process child(support::fixture_path(L"click_target"));
    // The target runs until it is closed, so a short wait has to return empty and leave the child
    // running.
    EXPECT_FALSE(child.wait(50ms).has_value());
    EXPECT_TRUE(child.running());
    child.terminate(7);
    // There is no wait in between: terminate() may return only once the process has really ended.
    // The status passed to it is what wait() then reports.
    EXPECT_FALSE(child.running());
    EXPECT_EQ(child.wait(0ms), 7u);
}

TEST(Process, MissingProgramThrows) {
    EXPECT_THROW(support::Process(support::fixture_path(L"no_such_fixture")), platform::error);
}

TEST(Process, DestructionEndsARunningChild) {
    HANDLE copy = nullptr;
    {
        support::Process child(support::fixture_path(L"click_target"));
        // The duplicate is the test's own handle, so it keeps the process object available after
        // the Process has closed its handle. The right to synchronize is enough for the wait
        // below.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), child.handle(), GetCurrentProcess(), &copy,
                                    SYNCHRONIZE, FALSE, 0));
    }
    // A timeout of zero gives the child no extra time, so the destructor must have seen it end
    // rather than merely asked it to.
    EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
}

// Under Wine a Unix program runs without a Windows process, and CreateProcessW hands back whatever
// its stack held in place of the process and thread handles. A stack filled with a live handle of the
// caller's shows whether starting one closes, waits on or keeps a handle it never got.
void fill_stack_with_handle(HANDLE handle) {
    // Being volatile, the writes cannot be dropped although nothing reads them. On return the
    // values stay behind in stack memory that the next call from the same caller uses again.
    volatile HANDLE block[4096];
    for (auto& slot : block)
        slot = handle;
}
void (*volatile fill_stack)(HANDLE) = fill_stack_with_handle; // called through a pointer: never inlined

TEST(UnixProgram, StartingOneRunsItAndLeavesEveryHandleOfTheCallerOpen) {
    if (!support::running_under_wine()) GTEST_SKIP() << "a Unix program is started from Wine only";
    support::ScratchDir dir;
    for (int round = 0; round < 3; ++round) {
        // Each round writes a file of its own, so an earlier round's result cannot pass for this
        // one's.
        const fs::path mark = dir.path() / ("ran-" + std::to_string(round));
        platform::unique_kernel_handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(event) << GetLastError();
        // This has to come directly before the start, since another call in between could
        // overwrite the prepared stack.
        fill_stack(event.get());
        // After -c and its script, sh takes the next argument as $0. The path therefore reaches
        // the shell as data and needs no quoting inside the script.
        support::start_unix_program(L"Z:\\bin\\sh", {L"-c", L"echo ran >\"$0\"", support::unix_path(mark)});
        DWORD flags = 0;
        // The query fails on a closed handle, which makes it a test of whether the event is still
        // open.
        EXPECT_TRUE(GetHandleInformation(event.get(), &flags))
            << "round " << round << ": the caller's handle was closed";
        // No process handle is available to wait on, so the file itself shows that the program
        // ran. It reads as empty until it exists.
        EXPECT_TRUE(support::wait_until([&] { return file_bytes(mark) == "ran\n"; }, 30s))
            << "round " << round << ": the program did not run";
    }
}

// The window's user data must hold the address of a bool before WM_APP arrives, because the
// procedure writes through it unchecked.
LRESULT CALLBACK set_flag_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {
        *reinterpret_cast<bool*>(GetWindowLongPtrW(window, GWLP_USERDATA)) = true;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

TEST(WaitUntil, DispatchesThisThreadsMessagesWhileItWaits) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = set_flag_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KestrovaSupportWaitTest";
    RegisterClassW(&wc);
    // A message-only window is never shown but still has a queue and a procedure, which is all
    // this test needs.
    platform::unique_window window(CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                   nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(window);
    bool flag = false;
    SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&flag));
    // Posting only queues the message. The flag can therefore turn true only if wait_until takes
    // it from the queue and dispatches it on this thread.
    PostMessageW(window.get(), WM_APP, 0, 0);
    EXPECT_TRUE(support::wait_until([&] { return flag; }, 5s));
}

TEST(WaitUntil, GivesUpAtTheDeadline) {
    const auto start = std::chrono::steady_clock::now();
    int calls = 0;
    // The condition is never true and counts its own calls, so the test sees both that the full
    // time passed and that the condition was asked more than once.
    EXPECT_FALSE(support::wait_until([&] { return ++calls < 0; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    EXPECT_GT(calls, 1);
}

TEST(Windows, FindsTheClickTargetAndReadsItsWindows) {
    support::ClickTargetOptions options;
    options.title = L"点击目标 finder";
    options.rect = RECT{60, 70, 460, 370};
    options.child = true;
    support::ClickTarget target(options);

    EXPECT_EQ(support::find_top_window(L"KestrovaClickTarget", options.title, target.pid()), target.hwnd());
    // An empty optional leaves that property out of the search. The two searches after this one
    // each get a single thing wrong, the title and then the process, and must find nothing.
    EXPECT_EQ(support::find_top_window(std::nullopt, options.title, target.pid()), target.hwnd());
    EXPECT_EQ(support::find_top_window(L"KestrovaClickTarget", L"another title", target.pid()), nullptr);
    EXPECT_EQ(support::find_top_window(L"KestrovaClickTarget", std::nullopt, GetCurrentProcessId()), nullptr);
    EXPECT_EQ(support::window_text(target.hwnd()), options.title);
    EXPECT_EQ(support::class_name(target.hwnd()), L"KestrovaClickTarget");

    EXPECT_EQ(support::find_child(target.hwnd(), L"Static", L"child"), target.child());
    EXPECT_EQ(support::find_child(target.hwnd(), std::nullopt, L"child"), target.child());
    EXPECT_EQ(support::find_child(target.hwnd(), L"Static", L"other"), nullptr);
    EXPECT_EQ(support::window_text(target.child()), L"child");

    const RECT rect = support::screen_rect(target.hwnd());
    EXPECT_EQ(rect.left, options.rect.left);
    EXPECT_EQ(rect.top, options.rect.top);
    EXPECT_EQ(rect.right, options.rect.right);
    EXPECT_EQ(rect.bottom, options.rect.bottom);
    const POINT center = support::center_of(target.hwnd());
    // The centre is the middle of the screen rectangle: (60 + 460) / 2 = 260 across and (70 + 370)
    // / 2 = 220 down.
    EXPECT_EQ(center.x, 260);
    EXPECT_EQ(center.y, 220);
}

TEST(Windows, ReadsAnotherProcesssEditThroughWmGettext) {
    support::ClickTargetOptions options;
    options.edit = L"typed 文字";
    support::ClickTarget target(options);
    ASSERT_NE(target.edit(), nullptr);
    // GetWindowTextW does not return the text of a control in another process, so this passes only
    // if the control itself is asked with WM_GETTEXT.
    EXPECT_EQ(support::window_text(target.edit()), L"typed 文字");
    EXPECT_EQ(support::find_child(target.hwnd(), L"Edit", L"typed 文字"), target.edit());
    // The text must match as a whole; its beginning alone finds nothing.
    EXPECT_EQ(support::find_child(target.hwnd(), L"Edit", L"typed"), nullptr);
}

TEST(Windows, AnUntitledTargetHasAnEmptyTitle) {
    support::ClickTargetOptions options;
    options.title.clear();
    support::ClickTarget target(options);
    EXPECT_EQ(support::window_text(target.hwnd()), L"");
    // An empty title is a condition of its own, matching windows without a title, and is not the
    // same as passing no title.
    EXPECT_EQ(support::find_top_window(L"KestrovaClickTarget", L"", target.pid()), target.hwnd());
}

TEST(ClickLog, StartsEmptyAndWaitingForEntriesTimesOut) {
    support::ClickLog log;
    EXPECT_EQ(log.count(), 0u);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_FALSE(log.wait_for_count(1, 20ms));
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // The entries carry performance counter values, which mean a time only together with this
    // frequency.
    EXPECT_EQ(log.frequency(), frequency.QuadPart);
}

TEST(ClickLog, SeesMessagesPostedToTheTargetInOrder) {
    support::ClickTarget target;
    // The list mixes buttons, a double click and both kinds of key message, each with its own
    // wparam, so an entry in the wrong place is noticed.
    const std::vector<std::pair<UINT, WPARAM>> sent = {
        {WM_LBUTTONDOWN, MK_LBUTTON},   {WM_LBUTTONUP, 0}, {WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0},
        {WM_MBUTTONDBLCLK, MK_MBUTTON}, {WM_KEYDOWN, 'Q'}, {WM_SYSKEYUP, VK_MENU},
    };
    // Every message gets its own position, for example (12, 22) for the third, which ties each
    // entry to the message that caused it.
    for (std::size_t i = 0; i < sent.size(); ++i)
        PostMessageW(target.hwnd(), sent[i].first, sent[i].second, MAKELPARAM(10 + i, 20 + i));
    // Messages the target does not record leave no entry.
    PostMessageW(target.hwnd(), WM_MOUSEMOVE, 0, 0);
    PostMessageW(target.hwnd(), WM_CHAR, 'q', 0);
    // The target handles its queue in its own process, so the entries may be read only after the
    // log has reached the expected count.
    ASSERT_TRUE(target.log().wait_for_count(static_cast<std::uint32_t>(sent.size()), 10s));
    ASSERT_TRUE(SendMessageTimeoutW(target.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr));
    const auto entries = target.log().entries();
    ASSERT_EQ(entries.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(entries[i].message, sent[i].first) << i;
        EXPECT_EQ(entries[i].wparam, sent[i].second) << i;
        EXPECT_EQ(entries[i].lparam, MAKELPARAM(10 + i, 20 + i)) << i;
        EXPECT_EQ(entries[i].window, support::ClickWindow::top) << i;
        if (i > 0) {
            // Equal values are allowed, since two messages can be handled within one tick of the
            // counter.
            EXPECT_GE(entries[i].qpc, entries[i - 1].qpc) << i;
        }
    }
}

TEST(ClickTarget, ClosesOnWmClose) {
    support::ClickTarget target;
    PostMessageW(target.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(target.process().wait(10s), 0u);
}

TEST(ClickTarget, HangsAfterTheFirstButtonMessageWhenAsked) {
    support::ClickTargetOptions options;
    options.hang_on_click = true;
    support::ClickTarget target(options);
    // The target must answer before the click; otherwise the timeout further down would not prove
    // that the click made it hang.
    ASSERT_TRUE(SendMessageTimeoutW(target.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr));
    PostMessageW(target.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, 0);
    PostMessageW(target.hwnd(), WM_RBUTTONUP, 0, 0);
    // The first message has to be in the log although the thread hangs on it, so the entry is
    // written before the hang begins.
    ASSERT_TRUE(target.log().wait_for_count(1, 10s));
    // The thread no longer answers, so the second message is never handled.
    EXPECT_FALSE(SendMessageTimeoutW(target.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 300, nullptr));
    EXPECT_EQ(target.log().count(), 1u);
    // A thread that handles no messages cannot react to WM_CLOSE, so the process is ended
    // outright.
    target.process().terminate();
}

TEST(GdiHandleCount, RisesWithLeakedBrushesAndFallsWhenTheyAreDeleted) {
    const std::uint32_t before = support::gdi_handle_count();
    EXPECT_GT(before, 0u);
    std::vector<HBRUSH> brushes;
    for (int i = 0; i < 100; ++i)
        brushes.push_back(CreateSolidBrush(RGB(i, 2 * i, 255 - i)));
    const std::uint32_t leaking = support::gdi_handle_count();
    EXPECT_GE(leaking, before + 100);
    // The upper bound leaves room for ten objects created by something else in the meantime, yet
    // still fails if a brush were counted twice.
    EXPECT_LE(leaking, before + 110);
    for (HBRUSH brush : brushes)
        DeleteObject(brush);
    // After the deletions the count must be exactly the starting one, with no such allowance.
    EXPECT_EQ(support::gdi_handle_count(), before);
}

TEST(Wine, DetectionMatchesTheNtdllExport) {
    // Wine's ntdll exports this function and the one in Windows does not. The module is loaded in
    // every process, so its handle can be looked up without loading it.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    EXPECT_EQ(support::running_under_wine(), wine);
}

} // namespace
