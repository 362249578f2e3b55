// The click worker against click targets in processes of their own: the messages of the table, the
// interval, stopping, a new start inside one wait, a target changed during a run, targets that are
// busy, die or hang, and the program started afresh during a run. The panel and the worker are those of
// the program, built and started as start-up does.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "Project/gui/gui.h"
#include "Project/logic/scope_exit.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/platform/precise_wait.h"
#include "Project/src/globals/store.h"
#include "Project/platform/mouse_message.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/panels.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;
using support::ClickEntry;
using support::ClickTarget;
using support::ClickTargetOptions;

// One panel and one worker for the whole process, as in the program.
class ClickEngine : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        program_.reset(new support::Program(1.0, {module::panel::background_click}, support::shipped_icon()));
        module::start_click_worker();
    }
    // The worker may outlive the suite (it never ends); the tool's windows do not. The program puts
    // Store back first: clicking stopped, no target.
    static void TearDownTestSuite() { program_.reset(); }

    void SetUp() override {
        method::clear_cycle_click();
        method::radiobutton_value(L"1");
    }

    // Tests share the worker: each leaves it idle, so that the next begins a run of its own.
    void TearDown() override {
        method::clear_cycle_click();
        if (last_target_ != nullptr) wait_quiet(*last_target_, quiet_after_stop);
        targets_.clear();
    }

    // Targets live until the worker has left them.
    ClickTarget& make_target(ClickTargetOptions options = {}) {
        targets_.push_back(std::make_unique<ClickTarget>(std::move(options)));
        return *targets_.back();
    }

    void start(const wchar_t* interval_text) {
        SetWindowTextW(Store::background_click_entry_var_time->handle(), interval_text);
        method::cycle_click();
        ASSERT_TRUE(Store::flag.load()) << "the start was refused";
    }
    void aim(ClickTarget& target) {
        Store::hwnd = target.hwnd();
        last_target_ = &target;
    }
    void choose(const wchar_t* click_type) { method::radiobutton_value(click_type); }

    // Waits until target has received nothing new for quiet; false when it keeps receiving.
    static bool wait_quiet(ClickTarget& target, std::chrono::milliseconds quiet) {
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        std::uint32_t seen = target.log().count();
        auto since = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < give_up) {
            support::pump_messages();
            const std::uint32_t now = target.log().count();
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= quiet) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Clicks target every 0.1 s until it has logged four entries, its first press held for about
    // first_press, then stops; entries: everything the target logged.
    void click_through_first_press(ClickTarget& target, std::chrono::milliseconds first_press,
                                   std::vector<ClickEntry>& entries) {
        aim(target);
        start(L"0.1");
        ASSERT_TRUE(target.log().wait_for_count(4, first_click + first_press + 3s))
            << "the target received only " << target.log().count() << " messages";
        method::clear_cycle_click();
        ASSERT_TRUE(wait_quiet(target, quiet_after_stop));
        entries = target.log().entries();
        ASSERT_GE(entries.size(), 4u);
    }

    static std::vector<ClickEntry> presses(const std::vector<ClickEntry>& entries) {
        std::vector<ClickEntry> out;
        for (const ClickEntry& e : entries)
            if (e.message == WM_LBUTTONDOWN || e.message == WM_RBUTTONDOWN) out.push_back(e);
        return out;
    }
    static double seconds(ClickTarget& target, std::int64_t ticks) {
        return static_cast<double>(ticks) / static_cast<double>(target.log().frequency());
    }

    // The idle worker looks once a second; a message can wait behind a timed-out one.
    static constexpr auto first_click = 3000ms;
    static constexpr auto settle = 500ms;
    // Longer than any interval and any target's work in these tests: the worker has left the target.
    static constexpr auto quiet_after_stop = 1500ms;
    // The system counts a window as hung when its thread has taken no message for this long.
    static constexpr auto hung_after = 5000ms;

    ClickTarget* last_target_ = nullptr;
    std::vector<std::unique_ptr<ClickTarget>> targets_;
    static inline std::unique_ptr<support::Program> program_;
};

// A target beside the default one, so that two can be told apart on the screen.
ClickTargetOptions beside(const wchar_t* title) {
    ClickTargetOptions options;
    options.title = title;
    options.rect = {520, 100, 900, 400};
    return options;
}

ClickTargetOptions hanging(const wchar_t* title) {
    ClickTargetOptions options;
    options.title = title;
    options.hang_on_click = true;
    return options;
}

// A target whose every press starts a job of `work` during which it takes no message.
ClickTargetOptions busy(const wchar_t* title, std::chrono::milliseconds work) {
    ClickTargetOptions options;
    options.title = title;
    options.busy_after_press = work;
    return options;
}

struct FlagCase {
    const char* name;
    const wchar_t* click_type; // what the radio action receives
    UINT press, release;
    WPARAM flags;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.name;
}

class ClickMessages : public ClickEngine, public testing::WithParamInterface<FlagCase> {};

TEST_P(ClickMessages, PairsCarryTheButtonFlagOnPressAndReleaseAndTheClientOrigin) {
    const FlagCase& c = GetParam();
    ClickTarget& target = make_target();
    aim(target);
    choose(c.click_type);
    start(L"0.02");
    ASSERT_TRUE(target.log().wait_for_count(6, first_click));
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(target, settle));

    const std::vector<ClickEntry> entries = target.log().entries();
    ASSERT_EQ(entries.size() % 2, 0u) << "a pair under way is completed";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].message, i % 2 == 0 ? c.press : c.release);
        EXPECT_EQ(entries[i].wparam, c.flags);
        EXPECT_EQ(entries[i].lparam, 0);
        EXPECT_EQ(entries[i].window, support::ClickWindow::top);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ClickMessages,
                         testing::Values(FlagCase{"Left", L"1", WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                                         FlagCase{"Right", L"2", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
                                         FlagCase{"AnyOtherValueIsRight", L"3", WM_RBUTTONDOWN, WM_RBUTTONUP,
                                                  MK_RBUTTON}),
                         [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST_F(ClickEngine, PressesFollowOneIntervalApart) {
    ClickTarget& target = make_target();
    aim(target);
    start(L"0.2");
    ASSERT_TRUE(target.log().wait_for_count(12, first_click + 3s));
    method::clear_cycle_click();

    const std::vector<ClickEntry> down = presses(target.log().entries());
    ASSERT_GE(down.size(), 6u);
    std::vector<double> periods;
    for (std::size_t i = 1; i < down.size(); ++i)
        periods.push_back(seconds(target, down[i].qpc - down[i - 1].qpc));
    // Never early: the wait begins only after the release has been handled.
    for (double period : periods)
        EXPECT_GE(period, 0.2);
    // And not a coarser unit of time either (the figures of precision are the benchmark's).
    std::sort(periods.begin(), periods.end());
    EXPECT_LT(periods[periods.size() / 2], 0.3);
}

TEST_F(ClickEngine, AStopEndsTheRunAfterThePairUnderWay) {
    ClickTarget& target = make_target();
    aim(target);
    start(L"0.3");
    ASSERT_TRUE(target.log().wait_for_count(2, first_click));
    const std::uint32_t at_stop = target.log().count();
    method::clear_cycle_click();

    // One wait of the run and more: nothing new may begin after it.
    ASSERT_TRUE(wait_quiet(target, 300ms + settle));
    const std::uint32_t after = target.log().count();
    EXPECT_EQ(after % 2, 0u);
    EXPECT_LE(after, at_stop + 1);
}

TEST_F(ClickEngine, AStopAndANewStartInsideOneWaitKeepTheRunsClickTypeAndInterval) {
    ClickTarget& target = make_target();
    aim(target);
    start(L"0.8");
    ASSERT_TRUE(target.log().wait_for_count(1, first_click));

    // All within the first 0.8-second wait: stop, right button, a short interval, start.
    method::clear_cycle_click();
    choose(L"2");
    start(L"0.05");

    ASSERT_TRUE(target.log().wait_for_count(8, 5s));
    const std::vector<ClickEntry> kept = target.log().entries();
    const std::vector<ClickEntry> down = presses(kept);
    for (std::size_t i = 0; i < down.size(); ++i) {
        EXPECT_EQ(down[i].message, static_cast<UINT>(WM_LBUTTONDOWN)) << i;
        if (i > 0) {
            EXPECT_GE(seconds(target, down[i].qpc - down[i - 1].qpc), 0.8) << i;
        }
    }

    // A stop that the worker sees ends the run; the next one takes what the last start stored.
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(target, 800ms + settle));
    const std::size_t before = target.log().count();
    start(L"0.05");
    ASSERT_TRUE(target.log().wait_for_count(static_cast<std::uint32_t>(before + 4), first_click));
    const std::vector<ClickEntry> next = target.log().entries();
    EXPECT_EQ(next[before].message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(next[before + 2].message, static_cast<UINT>(WM_RBUTTONDOWN));
}

TEST_F(ClickEngine, ATargetBusyAfterEachPressGetsWholePairsAndAfterTheStopOnlyThePairUnderWay) {
    ClickTarget& target = make_target(busy(L"busy target", 800ms));
    aim(target);
    start(L"0.05");
    // Three pairs, each held by the target's work.
    ASSERT_TRUE(target.log().wait_for_count(6, first_click + 4s))
        << "the busy target received only " << target.log().count() << " messages";
    const std::uint32_t at_stop = target.log().count();
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(target, 800ms + settle)) << "the target kept receiving after the stop";

    const std::vector<ClickEntry> entries = target.log().entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].message, i % 2 == 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP) << "message " << i;
    EXPECT_EQ(entries.size() % 2, 0u) << "the pair under way at the stop is completed";
    // A stop during a pair lets that pair end; one between two pairs may meet a press on its way.
    EXPECT_LE(entries.size(), at_stop + (at_stop % 2 == 1 ? 1u : 2u));
}

TEST_F(ClickEngine, ATargetPickedDuringARunReceivesTheNextMessage) {
    ClickTarget& first = make_target();
    ClickTarget& second = make_target(beside(L"second target"));
    aim(first);
    start(L"0.1");
    ASSERT_TRUE(first.log().wait_for_count(2, first_click));

    Store::hwnd = second.hwnd();
    last_target_ = &second;
    ASSERT_TRUE(second.log().wait_for_count(4, 2s));
    method::clear_cycle_click();

    // Whatever the first target received came before the second received anything, and was whole pairs.
    const std::int64_t switched = second.log().entries().front().qpc;
    const std::vector<ClickEntry> before = first.log().entries();
    for (const ClickEntry& e : before)
        EXPECT_LT(e.qpc, switched);
    EXPECT_EQ(before.size() % 2, 0u) << "a press without its release";
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].message, i % 2 == 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP) << "message " << i;
    // The next message: a press, not the release of a press the second never saw.
    EXPECT_EQ(second.log().entries().front().message, static_cast<UINT>(WM_LBUTTONDOWN));
}

// A window of this thread whose press handler picks another window: the release of that press goes to
// the window that took it, and the window picked gets a press first. The handler returns at once, so the
// release is the one the worker sends right after the press.
struct PickingWindow {
    static inline HWND next = nullptr;
    static inline std::vector<UINT> received;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
            received.push_back(message);
            if (message == WM_LBUTTONDOWN) Store::hwnd = next;
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

TEST_F(ClickEngine, TheReleaseGoesToTheWindowThatTookThePressWhenItsHandlerPicksAnother) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PickingWindow::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KestrovaPickingWindow";
    RegisterClassW(&wc);
    HWND picking = CreateWindowExW(0, wc.lpszClassName, L"picks another", WS_POPUP, 0, 0, 10, 10, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    ASSERT_NE(picking, nullptr);
    ClickTarget& second = make_target(beside(L"picked by the handler"));
    PickingWindow::received.clear();
    PickingWindow::next = second.hwnd();

    Store::hwnd = picking;
    last_target_ = &second;
    start(L"0.1");
    // This thread runs the window's procedure while it waits.
    ASSERT_TRUE(second.log().wait_for_count(2, first_click + 2s));
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(second, quiet_after_stop));
    DestroyWindow(picking);

    EXPECT_EQ(PickingWindow::received, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(second.log().entries().front().message, static_cast<UINT>(WM_LBUTTONDOWN));
}

// The same with a press that takes a while: the second window is picked while the first still handles
// it. The first gets its release when it has handled the press, and nothing else.
TEST_F(ClickEngine, ATargetPickedWhileThePressIsHandledLeavesTheReleaseToTheWindowThatTookIt) {
    ClickTargetOptions options;
    options.title = L"slow press";
    options.first_press_loop = 60ms;
    ClickTarget& first = make_target(options);
    ClickTarget& second = make_target(beside(L"picked during the press"));
    aim(first);
    start(L"0.1");
    ASSERT_TRUE(support::wait_until([&] { return first.log().count() >= 1; }, first_click));
    aim(second);
    ASSERT_TRUE(second.log().wait_for_count(4, 3s));
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(second, quiet_after_stop));

    const std::vector<ClickEntry> entries = first.log().entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(entries[1].message, support::click_log_loop_end);
    EXPECT_EQ(entries[2].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(second.log().entries().front().message, static_cast<UINT>(WM_LBUTTONDOWN));
}

// An answer wakes the worker: the release follows the end of a press's handling at once, whether the
// handling was short or long, and not at the next of the worker's looks at the window.
class AnsweredPress : public ClickEngine, public testing::WithParamInterface<int> {};

TEST_P(AnsweredPress, IsReleasedAsSoonAsItIsHandled) {
    ClickTargetOptions options;
    options.title = L"press handled in a while";
    options.press_loop = std::chrono::milliseconds(GetParam());
    ClickTarget& target = make_target(options);
    aim(target);
    start(L"0.05");
    // Press, loop end, release: four of them.
    ASSERT_TRUE(target.log().wait_for_count(12, first_click + 4 * options.press_loop + 3s));
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(target, quiet_after_stop));
    const std::vector<ClickEntry> entries = target.log().entries();
    for (std::size_t i = 0; i + 2 < entries.size() && i < 12; i += 3) {
        ASSERT_EQ(entries[i + 1].message, support::click_log_loop_end) << i;
        ASSERT_EQ(entries[i + 2].message, static_cast<UINT>(WM_LBUTTONUP)) << i;
        EXPECT_LT(seconds(target, entries[i + 2].qpc - entries[i + 1].qpc), 0.05)
            << "the release of press " << i / 3 << " came late";
    }
}

INSTANTIATE_TEST_SUITE_P(HandlingTimes, AnsweredPress, testing::Values(30, 1000),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

// A press given up on while its window still handles it (another window was picked meanwhile) is
// answered inside one of the waits between the next target's pairs: the answer wakes that wait, its
// release follows at once, and the wait still ends when its interval does, not an interval after the
// answer. The second target is picked 40 ms into the first one's handling, so that the answer comes
// about 40 ms before a wait's end: a wait that slept on through its tenth of a second, or began its
// interval anew, would be seen.
TEST_F(ClickEngine, APressAnsweredDuringAWaitIsReleasedAtOnceAndTheWaitKeepsItsEnd) {
    ClickTargetOptions options;
    options.title = L"answered during a wait";
    options.first_press_loop = 1500ms;
    ClickTarget& first = make_target(options);
    ClickTarget& second = make_target(beside(L"clicked while the first handles its press"));
    aim(first);
    start(L"0.5");
    ASSERT_TRUE(first.log().wait_for_count(1, first_click));
    const std::int64_t pressed = first.log().entries().front().qpc;
    support::wait_until([&] { return seconds(first, platform::performance_counter() - pressed) >= 0.04; },
                        1000ms);
    aim(second);
    ASSERT_TRUE(first.log().wait_for_count(3, options.first_press_loop + 3s))
        << "no release after the handling";
    const std::int64_t released = first.log().entries()[2].qpc;
    const auto after_release = [&] {
        const std::vector<ClickEntry> down = presses(second.log().entries());
        return std::find_if(down.begin(), down.end(),
                            [&](const ClickEntry& e) { return e.qpc > released; }) != down.end();
    };
    ASSERT_TRUE(support::wait_until(after_release, 3s)) << "the second target got no press after the release";
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(second, quiet_after_stop));

    const std::vector<ClickEntry> entries = first.log().entries();
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_EQ(entries[1].message, support::click_log_loop_end);
    ASSERT_EQ(entries[2].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_LT(seconds(first, entries[2].qpc - entries[1].qpc), 0.025)
        << "the release came " << seconds(first, entries[2].qpc - entries[1].qpc)
        << " s after the press was handled: the answer did not end the wait";
    const std::vector<ClickEntry> down = presses(second.log().entries());
    const auto next =
        std::find_if(down.begin(), down.end(), [&](const ClickEntry& e) { return e.qpc > released; });
    ASSERT_NE(next, down.end());
    ASSERT_NE(next, down.begin()) << "the second target got no press before the first one's answer";
    const double gap = seconds(second, next->qpc - std::prev(next)->qpc);
    EXPECT_LT(gap, 0.5 + 0.15) << "the second's press after the answer came " << gap
                               << " s after the one before: the wait began its interval again";
}

// A late release opens trouble of its own: the first target's press runs a loop (a dialog) while a second
// target is picked and clicked; when the loop ends, the press is answered and its release sent, and the
// first then hangs in that release, or its process ends there. The second's pairs keep coming.
class LateRelease : public ClickEngine,
                    public testing::WithParamInterface<ClickTargetOptions::FirstRelease> {};

TEST_P(LateRelease, ThatHangsOrEndsItsProcessDoesNotHoldTheNextTarget) {
    ClickTargetOptions options;
    options.title = L"late release";
    options.first_press_loop = 1500ms;
    options.first_release = GetParam();
    ClickTarget& first = make_target(options);
    ClickTarget& second = make_target(beside(L"clicked meanwhile"));
    aim(first);
    start(L"0.1");
    ASSERT_TRUE(first.log().wait_for_count(1, first_click));
    aim(second);
    ASSERT_TRUE(second.log().wait_for_count(2, 3s)) << "the second target waited for the first one's loop";
    ASSERT_TRUE(first.log().wait_for_count(3, options.first_press_loop + 3s)) << "no late release";
    const std::int64_t released = first.log().entries()[2].qpc;
    // Pairs of the second after the late release, for longer than the system takes to count the first
    // as hung.
    const std::uint32_t at_release = second.log().count();
    support::wait_until([] { return false; }, hung_after + 1s);
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(second, quiet_after_stop));

    const std::vector<ClickEntry> down = presses(second.log().entries());
    std::int64_t previous = released;
    for (const ClickEntry& press : down) {
        if (press.qpc < released) continue;
        // Two intervals and a little more.
        EXPECT_LT(seconds(second, press.qpc - previous), 0.2 + 0.15) << "a gap in the second's pairs";
        previous = press.qpc;
    }
    EXPECT_GT(second.log().count(), at_release + 2 * 30) << "the second's pairs stopped after the release";
    first.process().terminate();
}

INSTANTIATE_TEST_SUITE_P(Cases, LateRelease,
                         testing::Values(ClickTargetOptions::FirstRelease::hang,
                                         ClickTargetOptions::FirstRelease::exit),
                         [](const testing::TestParamInfo<ClickTargetOptions::FirstRelease>& info) {
                             return info.param == ClickTargetOptions::FirstRelease::hang ? "Hangs"
                                                                                         : "EndsItsProcess";
                         });

TEST_F(ClickEngine, ADestroyedTargetDoesNotStopTheWorker) {
    ClickTarget& gone = make_target();
    aim(gone);
    start(L"0.02");
    ASSERT_TRUE(gone.log().wait_for_count(2, first_click));
    gone.process().terminate();
    // The handle now names no window. Nothing reports a failed send, so the run is left to meet a few
    // of them before the next target comes.
    support::wait_until([] { return false; }, 200ms);

    ClickTarget& next = make_target(beside(L"next target"));
    aim(next);
    ASSERT_TRUE(next.log().wait_for_count(2, 2s)) << "the run goes on to a new target";

    // And a later run reaches it too.
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(next, settle));
    const std::uint32_t before = next.log().count();
    choose(L"2");
    start(L"0.02");
    ASSERT_TRUE(next.log().wait_for_count(before + 2, first_click));
    EXPECT_EQ(next.log().entries()[before].message, static_cast<UINT>(WM_RBUTTONDOWN));
}

// The program started afresh while a run goes on, as tests start it, without a stop and with the worker
// running: the worker touches nothing of it but atomics, so the run ends as at a stop, after whole
// pairs, and the worker serves the new program's first run with the click type it starts with.
TEST_F(ClickEngine, AResetWhileClickingEndsTheRunAfterWholePairsAndTheWorkerServesTheProgramMadeAfresh) {
    ClickTarget& target = make_target();
    aim(target);
    choose(L"2");
    start(L"0.02");
    ASSERT_TRUE(target.log().wait_for_count(4, first_click));
    program_.reset();
    EXPECT_FALSE(Store::flag.load());
    program_.reset(new support::Program(1.0, {module::panel::background_click}, support::shipped_icon()));
    ASSERT_TRUE(wait_quiet(target, quiet_after_stop)) << "the run went on after the reset";
    const std::uint32_t before = target.log().count();
    EXPECT_EQ(before % 2, 0u) << "a press without its release";

    aim(target);
    start(L"0.02");
    ASSERT_TRUE(target.log().wait_for_count(before + 2, first_click)) << "the worker clicks no more";
    const std::vector<ClickEntry> entries = target.log().entries();
    EXPECT_EQ(entries[0].message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(entries[before].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(entries[before + 1].message, static_cast<UINT>(WM_LBUTTONUP));
}

// A press that opens a loop of its own (a message box, a menu, a drag) for longer than the system's 5
// seconds: the target keeps taking messages, so it is not hung, and the press is being handled until the
// loop returns. Nothing may arrive inside that loop, and the release comes only after it.
TEST_F(ClickEngine, APressThatOpensANestedLoopIsWaitedForAndItsReleaseFollowsTheLoopsEnd) {
    ClickTargetOptions options;
    options.title = L"nested loop target";
    options.first_press_loop = 6500ms;
    ClickTarget& target = make_target(options);
    // Press, loop end, release, the next press.
    std::vector<ClickEntry> entries;
    ASSERT_NO_FATAL_FAILURE(click_through_first_press(target, options.first_press_loop, entries));
    EXPECT_EQ(entries[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(entries[1].message, support::click_log_loop_end) << "something arrived inside the loop";
    EXPECT_GE(seconds(target, entries[1].qpc - entries[0].qpc), 6.5);
    // After the loop, whole pairs only.
    for (std::size_t i = 2; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].message, i % 2 == 0 ? WM_LBUTTONUP : WM_LBUTTONDOWN) << "message " << i;
    EXPECT_EQ((entries.size() - 1) % 2, 0u) << "as many releases as presses, beside the loop's end";
}

// A press that opens a menu: the target's thread holds the mouse for the menu, in menu mode. That is no
// control waiting for the button: the press is handled when the menu closes, and its release is sent
// after it, not given to the menu.
TEST_F(ClickEngine, APressThatOpensAMenuIsWaitedForAndItsReleaseFollowsTheMenu) {
    ClickTargetOptions options;
    options.title = L"menu button";
    options.first_press_menu = true;
    ClickTarget& target = make_target(options);
    aim(target);
    start(L"0.1");
    ASSERT_TRUE(target.log().wait_for_count(1, first_click));
    HWND menu = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            menu = support::find_top_window(L"#32768", std::nullopt, target.pid());
            return menu != nullptr && IsWindowVisible(menu);
        },
        5s))
        << "the press opened no menu";
    // Long enough for many of the worker's looks.
    support::wait_until([] { return false; }, 500ms);
    EXPECT_EQ(target.log().count(), 1u) << "something arrived inside the menu";
    EXPECT_TRUE(IsWindowVisible(menu)) << "the menu closed by itself";
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(target.log().wait_for_count(5, 5s)) << "the clicks did not go on after the menu";
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(target, quiet_after_stop));
    const std::vector<ClickEntry> entries = target.log().entries();
    EXPECT_EQ(entries[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(entries[1].message, support::click_log_loop_end);
    EXPECT_EQ(entries[2].message, static_cast<UINT>(WM_LBUTTONUP)) << "the press's release went elsewhere";
    for (std::size_t i = 2; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].message, i % 2 == 0 ? WM_LBUTTONUP : WM_LBUTTONDOWN) << "message " << i;
}

// A target that takes no message for 6.5 s inside its first press: the system counts it as hung after
// 5, the worker stops waiting, and the press stays pending. No press goes to it meanwhile, and when it
// has handled the press it gets that press's release.
TEST_F(ClickEngine, ATargetThatHangsInItsFirstPressGetsThatReleaseAfterItRecovers) {
    ClickTargetOptions options;
    options.title = L"recovering target";
    options.first_press_hang = 6500ms;
    ClickTarget& target = make_target(options);
    // The press, its release after the hang, and the next pair.
    std::vector<ClickEntry> entries;
    ASSERT_NO_FATAL_FAILURE(click_through_first_press(target, options.first_press_hang, entries));
    EXPECT_EQ(entries[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_GE(seconds(target, entries[1].qpc - entries[0].qpc), 6.5) << "the release came inside the hang";
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].message, i % 2 == 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP) << "message " << i;
    EXPECT_EQ(entries.size() % 2, 0u) << "as many releases as presses";
}

// A handling that does not end by itself (a dialog left open, a control waiting for the real button to come
// up) holds the worker only while its window is the target: a window picked meanwhile gets its clicks at
// once, and the first one still gets its release when its handling ends, and nothing more.
TEST_F(ClickEngine, ALaterTargetGetsClicksWhileAnEarlierOneStillHandlesItsPress) {
    ClickTargetOptions options;
    options.title = L"dialog left open";
    options.first_press_loop = 6500ms;
    ClickTarget& first = make_target(options);
    ClickTarget& later = make_target(beside(L"later target"));
    aim(first);
    start(L"0.1");
    ASSERT_TRUE(first.log().wait_for_count(1, first_click));
    aim(later);
    ASSERT_TRUE(later.log().wait_for_count(4, 3s)) << "the later target waited for the first one's loop";
    EXPECT_EQ(first.log().count(), 1u) << "the first target's loop has ended already";

    ASSERT_TRUE(first.log().wait_for_count(3, options.first_press_loop + 3s)) << "no release after the loop";
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(later, quiet_after_stop));
    const std::vector<ClickEntry> entries = first.log().entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(entries[1].message, support::click_log_loop_end);
    EXPECT_EQ(entries[2].message, static_cast<UINT>(WM_LBUTTONUP));
}

TEST_F(ClickEngine, AHungTargetDoesNotHoldTheWorkerAndALaterTargetGetsClicks) {
    ClickTarget& hung = make_target(hanging(L"hung target"));
    aim(hung);
    start(L"0.05");
    ASSERT_TRUE(hung.log().wait_for_count(1, first_click));
    // The target took the press and now takes nothing, for good. The run goes on to the next target,
    // at the latest once the system counts the hung one as hung (no message taken for about 5 seconds).
    ClickTarget& next = make_target(beside(L"next target"));
    aim(next);
    ASSERT_TRUE(next.log().wait_for_count(2, hung_after + 3s))
        << "the hung target held the worker after the system counted it as hung";
    EXPECT_EQ(next.log().entries().front().message, static_cast<UINT>(WM_LBUTTONDOWN));

    // The stop is seen, and a new run reaches the later target.
    method::clear_cycle_click();
    ASSERT_TRUE(wait_quiet(next, quiet_after_stop)) << "the next target kept receiving after the stop";
    const std::uint32_t before = next.log().count();
    choose(L"2");
    start(L"0.05");
    ASSERT_TRUE(next.log().wait_for_count(before + 2, first_click)) << "no click of the new run arrived";
    // A right press: a new run began, so the old one had ended.
    EXPECT_EQ(next.log().entries()[before].message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(hung.log().count(), 1u);
    hung.process().terminate();
}

// A program of higher rights refuses messages from this one (Windows, not Wine: a stand-in for the send
// refuses them here). A refused press to a window that exists ends the run as "停止脚本" does and says
// why; a handle that names no window any more is a window gone, and the run goes on as before.
struct RefusedSend {
    static inline std::atomic<HWND> refused_window{nullptr};
    static inline std::atomic<int> refusals{0};
    static std::uint32_t refuse(HWND window, unsigned) noexcept {
        if (window != refused_window.load()) return 0;
        ++refusals;
        return ERROR_ACCESS_DENIED;
    }
};

class RefusedSends : public ClickEngine, public testing::WithParamInterface<bool> {};

TEST_P(RefusedSends, ForALiveWindowStopTheRunAndSayWhyAndForAWindowGoneChangeNothing) {
    const bool window_lives = GetParam();
    ClickTarget& target = make_target();
    HWND refused = target.hwnd();
    if (!window_lives) {
        target.process().terminate();
        ASSERT_TRUE(support::wait_until([&] { return !IsWindow(refused); }, 5s));
    }
    RefusedSend::refused_window = refused;
    RefusedSend::refusals = 0;
    platform::set_send_refusal(&RefusedSend::refuse);
    const logic::scope_exit put_back([]() noexcept { platform::set_send_refusal(nullptr); });
    toolkit::Label& tip = *module::panels.background_click_labelframe->get_label_name().at(L"refused_tip");
    Store::hwnd = refused;
    start(L"0.05");
    ASSERT_TRUE(support::wait_until([] { return RefusedSend::refusals.load() > 0; }, first_click))
        << "nothing was sent";
    // The stop comes through this, the window's, thread.
    const bool stopped = support::wait_until(
        [] {
            support::pump_messages();
            return !Store::flag.load();
        },
        1s);
    if (window_lives) {
        EXPECT_TRUE(stopped) << "a refused send counted as sent: the run went on";
        EXPECT_EQ(RefusedSend::refusals.load(), 1) << "presses after the refusal";
        EXPECT_TRUE(tip.visible()) << "nothing says why the run stopped";
        EXPECT_EQ(tip.text(), L"目标窗口所属的程序以更高权限运行，\nWindows "
                              L"不允许向它发送点击。\n请以管理员身份运行 Kestrova。");
        EXPECT_TRUE(Store::background_click_labelframe_get_button_value->at(L"start")->visible());
        EXPECT_FALSE(Store::background_click_labelframe_get_button_value->at(L"stop")->visible());
        EXPECT_EQ(target.log().count(), 0u);
        // The next start with a target hides it.
        ClickTarget& next = make_target(beside(L"after the refusal"));
        aim(next);
        start(L"0.05");
        EXPECT_FALSE(tip.visible());
        ASSERT_TRUE(next.log().wait_for_count(2, first_click));
    } else {
        EXPECT_FALSE(stopped) << "a window gone stopped the run";
        EXPECT_GT(RefusedSend::refusals.load(), 1);
        EXPECT_FALSE(tip.visible());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, RefusedSends, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Live" : "Gone";
                         });

// A control that tells a double click from two clicks by the message times of its presses (a rich edit
// does) sees every pair at an interval longer than the double-click time as one click: between pairs
// its thread takes a message from its queue, which moves its message time on.
struct ClickCounter {
    static inline LONG last_press = 0;
    static inline bool pressed_before = false;
    static inline std::vector<int> counts;
    static inline std::atomic<int> presses{0};

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_LBUTTONDOWN) {
            const LONG now = GetMessageTime();
            const bool close = pressed_before && static_cast<DWORD>(now - last_press) <= GetDoubleClickTime();
            counts.push_back(close ? counts.back() + 1 : 1);
            last_press = now;
            pressed_before = true;
            ++presses;
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

TEST_F(ClickEngine, PairsLongerApartThanTheDoubleClickTimeAreSingleClicksToAControlThatCountsThem) {
    ClickCounter::counts.clear();
    ClickCounter::pressed_before = false;
    ClickCounter::presses = 0;
    std::atomic<HWND> counter{nullptr};
    std::atomic<DWORD> thread_id{0};
    std::thread owner([&] {
        support::register_window_class(L"KestrovaClickCounter", ClickCounter::procedure);
        HWND made = CreateWindowExW(0, L"KestrovaClickCounter", L"counts clicks", WS_POPUP, 0, 0, 50, 50,
                                    nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        thread_id = GetCurrentThreadId();
        counter = made;
        support::run_messages_until_quit();
        DestroyWindow(made);
    });
    ASSERT_TRUE(support::wait_until([&] { return counter.load() != nullptr; }, 5s));
    const double interval = GetDoubleClickTime() / 1000.0 + 0.1;
    Store::hwnd = counter.load();
    start(std::to_wstring(interval).c_str());
    EXPECT_TRUE(
        support::wait_until([] { return ClickCounter::presses.load() >= 4; },
                            first_click + std::chrono::milliseconds(static_cast<int>(interval * 4000))));
    method::clear_cycle_click();
    // Nothing tells when the worker's last wait ends; the next test's run must begin afresh.
    support::wait_until([] { return false; },
                        std::chrono::milliseconds(static_cast<int>(interval * 1000) + 300));
    // The counts are the owner thread's; read after it has ended.
    PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
    owner.join();
    ASSERT_GE(ClickCounter::counts.size(), 3u);
    for (std::size_t i = 0; i < ClickCounter::counts.size(); ++i)
        EXPECT_EQ(ClickCounter::counts[i], 1)
            << "pair " << i << " counted as click " << ClickCounter::counts[i] << " of a multiple click";
}

} // namespace
