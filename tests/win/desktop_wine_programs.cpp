// Wine's own programs as click targets: regedit's value list clicked with the right button opens its
// context menu once per pair, and its key tree clicked with the left button selects the key the click
// falls on; winecfg's application list clicked with the right button while the real pointer moves over
// it begins no right-drag, as a probe in winecfg's thread counts. Under Wine only: these are Wine's own
// programs, with the system's list and tree views.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/platform/handles.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/panels.h"
#include "tests/win/support/message_probe.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

// A visible menu of process pid, or nullptr.
HWND open_menu(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->pid && IsWindowVisible(window) && support::class_name(window) == L"#32768") {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// One of Wine's own programs, started from the system's folders, with the tool's panels and worker.
class WineProgram : public testing::Test {
  protected:
    void SetUp() override {
        if (!support::running_under_wine()) GTEST_SKIP() << "Wine's own programs";
        program_.emplace(1.0, std::initializer_list<module::panel>{module::panel::background_click});
        support::start_click_worker_once();
        method::clear_cycle_click();
    }
    void TearDown() override {
        method::clear_cycle_click();
        Store::hwnd = nullptr;
        support::wait_until([] { return false; }, 500ms);
        if (started_) {
            closing();
            started_->terminate();
        }
        program_.reset();
    }
    // What the program shows that must be closed before it ends, once the last pair is answered.
    virtual void closing() {}
    // Starts name.exe from the Windows folder, or from the system folder where it is not there.
    void start(const wchar_t* name) {
        wchar_t windows[MAX_PATH] = {}, system[MAX_PATH] = {};
        ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
        ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
        for (const wchar_t* folder : {windows, system}) {
            const std::wstring path = std::wstring(folder) + L"\\" + name + L".exe";
            if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
                started_.emplace(path);
                return;
            }
        }
        FAIL() << "no " << std::string(name, name + std::wcslen(name)) << ".exe in the system's folders";
    }
    void click(HWND window, const wchar_t* click_type, const wchar_t* interval) {
        Store::hwnd = window;
        method::radiobutton_value(click_type);
        SetWindowTextW(Store::background_click_entry_var_time->handle(), interval);
        method::cycle_click();
        ASSERT_TRUE(Store::flag.load());
    }

    support::ScratchDir scratch_;
    std::optional<support::Program> program_;
    std::optional<support::Process> started_;
};

class Regedit : public WineProgram {
  protected:
    void SetUp() override {
        WineProgram::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(start(L"regedit"));
        regedit_ = &*started_;
        ASSERT_TRUE(support::wait_until(
            [&] {
                main_ = support::find_top_window(L"RegEdit_RegEdit", std::nullopt, regedit_->pid());
                return main_ != nullptr && IsWindowVisible(main_) &&
                       (list_ = support::find_child(main_, L"SysListView32")) != nullptr &&
                       (tree_ = support::find_child(main_, L"SysTreeView32")) != nullptr;
            },
            10s))
            << "regedit showed no window with a list and a tree";
    }
    void closing() override {
        if (HWND menu = open_menu(regedit_->pid())) PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    }

    support::Process* regedit_ = nullptr;
    HWND main_ = nullptr, list_ = nullptr, tree_ = nullptr;
};

// The list waits for the button inside the press; the release ends that, the list asks regedit for its
// context menu, and the press is handled when the menu is closed. A second release after it would open
// the menu again at once.
TEST_F(Regedit, TheValueListClickedWithTheRightButtonOpensOneContextMenuPerPair) {
    click(list_, L"2", L"1.5");
    std::vector<std::chrono::steady_clock::time_point> opened;
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (opened.size() < 4 && std::chrono::steady_clock::now() < give_up) {
        HWND menu = nullptr;
        if (!support::wait_until([&] { return (menu = open_menu(regedit_->pid())) != nullptr; }, 5s)) break;
        opened.push_back(std::chrono::steady_clock::now());
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(support::wait_until([&] { return open_menu(regedit_->pid()) == nullptr; }, 5s))
            << "the menu did not close";
    }
    method::clear_cycle_click();
    ASSERT_EQ(opened.size(), 4u) << "the pairs stopped opening the menu";
    // One menu per pair: each opens an interval after the last was closed, never right after it.
    for (std::size_t i = 1; i < opened.size(); ++i)
        EXPECT_GE(opened[i] - opened[i - 1], 1400ms) << "menu " << i << " opened right after the last";
    // After the stop, no menu of a last release comes.
    EXPECT_FALSE(support::wait_until([&] { return open_menu(regedit_->pid()) != nullptr; }, 2500ms));
}

TEST_F(Regedit, TheKeyTreeClickedWithTheLeftButtonSelectsTheKeyAtItsCorner) {
    // The key under (0, 0) is the first one, the root; another is selected first.
    const auto root = static_cast<LPARAM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(root, 0);
    SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, root);
    const auto child = static_cast<LPARAM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CHILD, root));
    ASSERT_NE(child, 0);
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, child);
    ASSERT_EQ(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0), child);
    click(tree_, L"1", L"0.3");
    EXPECT_TRUE(support::wait_until(
        [&] { return static_cast<LPARAM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0)) == root; }, 5s))
        << "the clicks did not select the key they fell on";
    method::clear_cycle_click();
    // Nothing waits for the button: the tree does not hold the mouse.
    support::wait_until([] { return false; }, 800ms);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(tree_, nullptr), &info));
    EXPECT_EQ(info.hwndCapture, nullptr);
}

// With "拾取时的位置" and a count, the clicks fall on the key under the picked point, not the root at the
// corner, and the run stops by itself after its pairs.
TEST_F(Regedit, TheKeyTreeClickedAtThePickedPointSelectsTheKeyThereAndStopsAfterItsCount) {
    const auto root = static_cast<LPARAM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    ASSERT_NE(root, 0);
    SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, root);
    const auto first = static_cast<LPARAM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CHILD, root));
    ASSERT_NE(first, 0);
    const auto second = static_cast<LPARAM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_NEXT, first));
    ASSERT_NE(second, 0);
    // On its way there, the rectangle holds the item's handle.
    RECT item{};
    std::memcpy(&item, &second, sizeof second);
    const RECT r = support::rect_from_control(tree_, regedit_->pid(), TVM_GETITEMRECT, TRUE, item);
    ASSERT_GT(r.right, r.left) << "regedit gave no rectangle of its second key";
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};

    store_target(tree_, std::wstring{}, 0, platform::process{}, {at.x, at.y});
    method::click_position_value(L"2");
    SetWindowTextW(module::panels.background_click_labelframe->entry_value.at(L"entry_var_count")->handle(),
                   L"3");
    const auto started = std::chrono::steady_clock::now();
    click(tree_, L"1", L"0.3");
    ASSERT_TRUE(support::wait_until([] { return !Store::flag.load(); }, 10s)) << "the run did not stop";
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(method::progress.pairs.load(), 3u);
    EXPECT_EQ(static_cast<LPARAM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0)), second)
        << "the clicks did not select the key under the picked point";
    std::printf("regedit's key tree: 3 pairs at 0.3 s at (%ld, %ld) ended the run %lld ms after the start\n",
                at.x, at.y,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    method::click_position_value(L"1");
}

// winecfg with message_probe.dll in its window's thread, counting what its windows are sent.
class Winecfg : public WineProgram {
  protected:
    void SetUp() override {
        WineProgram::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(start(L"winecfg"));
        // A property sheet whose first page, "Applications", holds the list of programs.
        ASSERT_TRUE(support::wait_until(
            [&] {
                main_ = support::find_top_window(L"#32770", std::nullopt, started_->pid());
                return main_ != nullptr && IsWindowVisible(main_) &&
                       (list_ = support::find_child(main_, L"SysListView32")) != nullptr &&
                       IsWindowVisible(list_);
            },
            10s))
            << "winecfg showed no window with its application list";
        // Above the tool's window, where the pointer moves.
        SetWindowPos(main_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

        memory_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         sizeof(probe::Counts), probe::memory_name(started_->pid()).c_str()));
        ASSERT_NE(memory_.get(), nullptr);
        counts_ = static_cast<probe::Counts*>(
            MapViewOfFile(memory_.get(), FILE_MAP_WRITE, 0, 0, sizeof(probe::Counts)));
        ASSERT_NE(counts_, nullptr);
        counts_->watched = reinterpret_cast<std::int64_t>(list_);
        std::wstring dll = support::fixture_path(L"message_probe");
        dll.replace(dll.size() - 4, 4, L".dll");
        probe_ = LoadLibraryW(dll.c_str());
        ASSERT_NE(probe_, nullptr) << "message_probe.dll did not load";
        const auto proc =
            reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe_, "probe_call_window")));
        ASSERT_NE(proc, nullptr);
        hook_.reset(
            SetWindowsHookExW(WH_CALLWNDPROC, proc, probe_, GetWindowThreadProcessId(list_, nullptr)));
        ASSERT_NE(hook_.get(), nullptr) << "error " << GetLastError();
        // The system loads the probe there with the first message the thread is sent after the hook.
        ASSERT_TRUE(support::wait_until(
            [&] {
                DWORD_PTR ignored = 0;
                SendMessageTimeoutW(list_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
                return counts_->alive != 0;
            },
            10s))
            << "the probe did not start in winecfg";
    }
    void TearDown() override {
        WineProgram::TearDown();
        hook_.reset();
        if (counts_ != nullptr) UnmapViewOfFile(counts_);
        if (probe_ != nullptr) FreeLibrary(probe_);
    }

    HWND main_ = nullptr, list_ = nullptr;
    platform::unique_kernel_handle memory_;
    probe::Counts* counts_ = nullptr;
    HMODULE probe_ = nullptr;
    platform::unique_hook hook_;
};

// The list waits for the button inside a right press, holding the mouse; a move of the real mouse out
// of a small rectangle before the release reaches it begins a right-drag, LVN_BEGINRDRAG to winecfg.
TEST_F(Winecfg, TheApplicationListClickedWithTheRightButtonWhileThePointerMovesBeginsNoRightDrag) {
    constexpr LONG pairs = 50;
    {
        support::MovingPointer mouse(support::screen_rect(list_));
        click(list_, L"2", L"0.05");
        EXPECT_TRUE(support::wait_until([&] { return counts_->right_presses >= pairs; }, 30s));
        method::clear_cycle_click();
    }
    support::wait_until([] { return false; }, 300ms);
    const LONG presses = counts_->right_presses, drags = counts_->right_drags;
    std::printf(
        "winecfg's application list, right button at 0.05 s, the pointer moving over it: %ld presses, "
        "%ld right-drags, %ld drags\n",
        static_cast<long>(presses), static_cast<long>(drags), static_cast<long>(counts_->left_drags));
    ASSERT_GE(presses, pairs) << "the worker's clicks stopped";
    EXPECT_EQ(drags, 0) << "a right-drag (LVN_BEGINRDRAG) began in " << drags << " of " << presses
                        << " pairs";
}

} // namespace
