// The click options that are off until the user turns them on, against click targets in processes of
// their own with the program's panel and worker: where the clicks land ("点击位置"), a run that stops
// after a number of pairs ("点击次数"), and the status line that says what the run does.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Project/gui/gui.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/panels.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;
using support::ClickEntry;
using support::ClickTarget;
using support::ClickTargetOptions;

// MAKELPARAM puts x in the low word and y in the high word, as mouse messages carry a point:
// packed(37, 21) is 0x00150025. The result is 32 bits wide, so the tests narrow a logged lParam
// the same way before they compare.
std::uint32_t packed(int x, int y) {
    return static_cast<std::uint32_t>(MAKELPARAM(x, y));
}

// As UTF-8, for the failure messages.
std::string narrow(const std::wstring& text) {
    // A UTF-16 unit becomes at most three bytes of UTF-8 (a surrogate pair is two units and four
    // bytes), so this size always holds the result. The extra byte keeps the buffer non-empty for
    // an empty text.
    std::string out(text.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    // The call returns 0 on failure, and an input length of 0 counts as a failure, so an empty
    // text comes out as an empty string.
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// One panel and one worker for the whole process, as in the program.
class ClickExtras : public testing::Test {
  protected:
    // The panel exists before the worker starts. Nothing in the fixture ends the worker; TearDown
    // only brings it to rest, which is the state the program is destroyed in.
    static void SetUpTestSuite() {
        // At a rate of 1.0 the layout is unscaled, so the tests can compare a control's place with
        // plain numbers such as 120 and 296.
        program_.reset(new support::Program(1.0, {module::panel::background_click}, support::shipped_icon()));
        module::start_click_worker();
    }
    static void TearDownTestSuite() { program_.reset(); }

    // The panel outlives each test, so what the last one chose or typed would still be there. The
    // interval is not reset here because start() writes it on each call.
    void SetUp() override {
        method::clear_cycle_click();
        choose(L"鼠标左键");
        choose(L"窗口左上角");
        type(count_field(), L"");
    }
    // Each test leaves the worker idle, so that the next begins a run of its own.
    void TearDown() override {
        // This only asks for the stop. A worker in the middle of a wait notices it when that wait
        // ends, so the next line waits for in_run to drop; 15 seconds is well above the longest
        // interval a run here uses, 4 seconds.
        method::clear_cycle_click();
        ASSERT_TRUE(support::wait_until([] { return !method::progress.in_run.load(); }, 15s));
        // The targets go last, once the worker is idle, so that a run does not lose its window
        // while it is still clicking.
        targets_.clear();
    }

    // The vector holds pointers, so a reference returned here stays valid when a later call makes
    // the vector grow. A target lives until TearDown even if the test has moved on to another.
    ClickTarget& make_target(ClickTargetOptions options = {}) {
        targets_.push_back(std::make_unique<ClickTarget>(std::move(options)));
        return *targets_.back();
    }

    static toolkit::Group& group() { return *program_->window().groups().at(0); }
    // The widget's type is part of the search, so a label and a radio button with the same text
    // are not confused. A miss throws, because a function that returns a reference cannot use
    // ASSERT; gtest reports the exception as a failure of the test.
    template <class W> static W& find(const std::wstring& text) {
        W* found = group().find<W>([&](const W& widget) { return widget.text() == text; });
        if (found == nullptr) throw std::runtime_error("no such widget in the panel");
        return *found;
    }
    static void choose(const wchar_t* radio) { find<toolkit::RadioButton>(radio).choose(); }
    static toolkit::Entry& count_field() {
        return *module::panels.background_click_labelframe->entry_value.at(L"entry_var_count");
    }
    static toolkit::Label& label(const wchar_t* name) {
        return *module::panels.background_click_labelframe->get_label_name().at(name);
    }
    static void type(toolkit::Entry& field, const wchar_t* text) { SetWindowTextW(field.handle(), text); }
    static toolkit::Button& start_button() {
        return *Store::background_click_labelframe_get_button_value->at(L"start");
    }
    static toolkit::Button& stop_button() {
        return *Store::background_click_labelframe_get_button_value->at(L"stop");
    }

    // The interval must be in its field before cycle_click, which reads it from there. The start
    // may be refused, so a test that depends on the run checks Store::flag afterwards.
    static void start(const wchar_t* interval_text) {
        type(*Store::background_click_entry_var_time, interval_text);
        method::cycle_click();
    }
    // A target as the picker leaves it: the window and the client point it was picked at.
    static void pick(HWND window, POINT client) {
        store_target(window, std::wstring{}, 0, platform::process{}, {client.x, client.y});
    }

    // Keeps the log's order. The range runs from 0x0201 to 0x0205, so it takes the presses and
    // releases of both buttons and leaves out WM_MOUSEMOVE, which is 0x0200.
    static std::vector<ClickEntry> buttons(ClickTarget& target) {
        std::vector<ClickEntry> out;
        for (const ClickEntry& e : target.log().entries())
            if (e.message >= WM_LBUTTONDOWN && e.message <= WM_RBUTTONUP) out.push_back(e);
        return out;
    }
    // Counts a press as soon as it is logged, whether or not its release has followed: five
    // presses prove only four whole pairs.
    static std::size_t presses(ClickTarget& target) {
        std::size_t n = 0;
        for (const ClickEntry& e : buttons(target))
            if (e.message == WM_LBUTTONDOWN || e.message == WM_RBUTTONDOWN) ++n;
        return n;
    }
    // Waits until target has received nothing new for quiet.
    static bool wait_quiet(ClickTarget& target, std::chrono::milliseconds quiet) {
        // The count covers everything logged, not just button messages, and each change restarts
        // the quiet period. The result is false if the target has not fallen quiet within 15
        // seconds.
        std::uint32_t seen = target.log().count();
        auto since = std::chrono::steady_clock::now();
        return support::wait_until(
            [&] {
                const std::uint32_t now = target.log().count();
                if (now != seen) {
                    seen = now;
                    since = std::chrono::steady_clock::now();
                    return false;
                }
                return std::chrono::steady_clock::now() - since >= quiet;
            },
            15s);
    }
    // Waits, running the window's thread, until the status line shows a text that begins with prefix.
    static bool status_shows(const std::wstring& prefix, std::chrono::milliseconds within = 10s) {
        // Comparing only the beginning lets a test leave out the parts that change by themselves,
        // such as the click count or the seconds left.
        return support::wait_until([&] { return label(L"status_line").text().starts_with(prefix); }, within);
    }

    std::vector<std::unique_ptr<ClickTarget>> targets_;
    static inline std::unique_ptr<support::Program> program_;
};

// Builds programs of its own instead of using the fixture, since it needs a fresh panel at two
// scales.
TEST(ClickExtrasPanel, TheOptionsStartOffBelowTheStartButtonAndLeaveTheClickTypeChosen) {
    for (const double rate : {1.0, 1.5}) {
        SCOPED_TRACE(rate);
        support::Program program(rate, {module::panel::background_click}, support::shipped_icon());
        module::set_start_click_type();
        toolkit::Group& group = *program.window().groups().at(0);
        const auto radio = [&](const wchar_t* text) {
            return group.find<toolkit::RadioButton>(
                [&](const toolkit::RadioButton& r) { return r.text() == text; });
        };
        const auto label = [&](const wchar_t* text) {
            return group.find<toolkit::Label>([&](const toolkit::Label& l) { return l.text() == text; });
        };
        // module::panels is global, so the builder is fetched again for each program; one kept
        // from the previous pass would belong to a panel that is gone.
        GUI& builder = *module::panels.background_click_labelframe;
        // Two choices side by side, each with its own chosen button.
        ASSERT_NE(radio(L"鼠标左键"), nullptr);
        EXPECT_TRUE(radio(L"鼠标左键")->checked());
        EXPECT_FALSE(radio(L"鼠标右键")->checked());
        ASSERT_NE(radio(L"窗口左上角"), nullptr);
        ASSERT_NE(radio(L"拾取时的位置"), nullptr);
        EXPECT_TRUE(radio(L"窗口左上角")->checked());
        EXPECT_FALSE(radio(L"拾取时的位置")->checked());
        // In the second pass this also checks that a new panel puts the choice back, because the
        // click at the end of the first pass left it at pick_point.
        EXPECT_EQ(method::click_position_choice.load(), method::click_position::corner);
        toolkit::Entry& count = *builder.entry_value.at(L"entry_var_count");
        EXPECT_EQ(count.text(), L"");
        EXPECT_FALSE(count.read_only());
        EXPECT_EQ(builder.get_label_name().at(L"pick_point")->text(), L"");
        EXPECT_EQ(builder.get_label_name().at(L"status_line")->text(), L"");
        EXPECT_FALSE(builder.get_label_name().at(L"count_tip")->visible());
        // Every new control lies below the start button, inside the group.
        const double below = (160 + 28) * rate;
        // The bounds grow with the rate: top 188, right 240 and bottom 404 at 1.0 become 282, 360
        // and 606 at 1.5. The casts give the braced list a single element type, without which the
        // loop would not compile.
        for (const toolkit::Widget* w :
             {static_cast<const toolkit::Widget*>(radio(L"窗口左上角")),
              static_cast<const toolkit::Widget*>(radio(L"拾取时的位置")),
              static_cast<const toolkit::Widget*>(label(L"点击位置")),
              static_cast<const toolkit::Widget*>(label(L"点击次数")),
              static_cast<const toolkit::Widget*>(&count),
              static_cast<const toolkit::Widget*>(builder.get_label_name().at(L"pick_point")),
              static_cast<const toolkit::Widget*>(builder.get_label_name().at(L"status_line"))}) {
            ASSERT_NE(w, nullptr);
            EXPECT_GE(w->requested().y, below);
            EXPECT_LE(w->requested().x + w->requested().width, 240 * rate);
            EXPECT_LE(w->requested().y + w->requested().height, 404 * rate);
        }
        if (rate != 1.0) continue;
        // A user's click on "拾取时的位置" in the shown window: the system checks it and unchecks the
        // other buttons of its group, which must not reach into the click type's choice.
        program.window().show();
        // BM_CLICK makes the button act as if pressed and released by the mouse, so the check
        // moves by the system's own rules and not through choose(). Those rules take radio buttons
        // as one group up to the next control with WS_GROUP.
        SendMessageW(radio(L"拾取时的位置")->handle(), BM_CLICK, 0, 0);
        support::pump_messages();
        EXPECT_TRUE(radio(L"拾取时的位置")->checked());
        EXPECT_FALSE(radio(L"窗口左上角")->checked());
        EXPECT_EQ(method::click_position_choice.load(), method::click_position::pick_point);
        EXPECT_TRUE(radio(L"鼠标左键")->checked()) << "the click type's choice lost its check";
    }
}

// One target with a child window serves all the cases. The corner cases pick a point other than
// (0, 0) on purpose: their expected lParam of 0 shows that the point was ignored.
TEST_F(ClickExtras, TheClicksLandAtThePickedPointOnlyWhenThatIsChosen) {
    ClickTargetOptions options;
    options.child = true;
    ClickTarget& target = make_target(options);
    // The flag is expected in wParam of the release as well as the press. A picked point counts
    // from the client corner of the window that was picked, so a child's point is in the child's
    // own coordinates.
    const struct {
        const wchar_t* position;
        const wchar_t* button;
        bool child;
        POINT picked;
        UINT press, release;
        WPARAM flag;
        std::uint32_t lparam;
    } cases[] = {
        {L"窗口左上角", L"鼠标左键", false, {37, 21}, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0},
        {L"窗口左上角", L"鼠标右键", true, {12, 9}, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 0},
        {L"拾取时的位置",
         L"鼠标左键",
         false,
         {37, 21},
         WM_LBUTTONDOWN,
         WM_LBUTTONUP,
         MK_LBUTTON,
         packed(37, 21)},
        {L"拾取时的位置",
         L"鼠标右键",
         false,
         {250, 140},
         WM_RBUTTONDOWN,
         WM_RBUTTONUP,
         MK_RBUTTON,
         packed(250, 140)},
        {L"拾取时的位置",
         L"鼠标左键",
         true,
         {12, 9},
         WM_LBUTTONDOWN,
         WM_LBUTTONUP,
         MK_LBUTTON,
         packed(12, 9)},
        {L"拾取时的位置",
         L"鼠标右键",
         true,
         {5, 30},
         WM_RBUTTONDOWN,
         WM_RBUTTONUP,
         MK_RBUTTON,
         packed(5, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << (c.child ? ", child" : ", top-level"));
        // The log keeps growing over the cases, so this marks where the current one begins. The
        // wait for an idle worker at the end of each case keeps the old run from sending into the
        // next one's part.
        const std::uint32_t before = target.log().count();
        choose(c.position);
        choose(c.button);
        pick(c.child ? target.child() : target.hwnd(), c.picked);
        start(L"0.05");
        ASSERT_TRUE(Store::flag.load());
        ASSERT_TRUE(target.log().wait_for_count(before + 2, 10s));
        method::clear_cycle_click();
        ASSERT_TRUE(support::wait_until([] { return !method::progress.in_run.load(); }, 10s));
        std::vector<ClickEntry> got = target.log().entries();
        got.erase(got.begin(), got.begin() + before);
        // The run may send further pairs before the stop takes effect, so two is a minimum. The
        // first two messages fix the order, and the loop below checks window, flag and point for
        // everything logged, without the filter of buttons().
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0].message, c.press);
        EXPECT_EQ(got[1].message, c.release);
        const support::ClickWindow window = c.child ? support::ClickWindow::child : support::ClickWindow::top;
        for (const ClickEntry& e : got) {
            EXPECT_EQ(e.window, window);
            EXPECT_EQ(e.wparam, c.flag);
            EXPECT_EQ(static_cast<std::uint32_t>(e.lparam), c.lparam)
                << "lParam x " << static_cast<short>(e.lparam & 0xFFFF) << ", y "
                << static_cast<short>((e.lparam >> 16) & 0xFFFF);
        }
    }
}

// The second pick is made without a stop or a new start, so it has to reach the run already going
// on.
TEST_F(ClickExtras, ANewPickMovesTheClicksToItsPointDuringARun) {
    ClickTarget& target = make_target();
    choose(L"拾取时的位置");
    pick(target.hwnd(), {10, 10});
    start(L"0.05");
    ASSERT_TRUE(target.log().wait_for_count(2, 10s));
    pick(target.hwnd(), {200, 150});
    // Only the latest message is compared: those sent before the second pick rightly carry (10,
    // 10).
    ASSERT_TRUE(support::wait_until(
        [&] {
            const std::vector<ClickEntry> got = buttons(target);
            return !got.empty() && static_cast<std::uint32_t>(got.back().lparam) == packed(200, 150);
        },
        10s));
}

TEST_F(ClickExtras, ARunWithACountSendsThatManyWholePairsThenStopsAsTheStopButtonDoes) {
    for (const wchar_t* count : {L"1", L"5"}) {
        SCOPED_TRACE(narrow(count));
        // A new target for each count starts with an empty log, so the total can be compared
        // exactly.
        ClickTarget& target = make_target();
        pick(target.hwnd(), {0, 0});
        type(count_field(), count);
        start(L"0.05");
        ASSERT_TRUE(Store::flag.load()) << "the start was refused";
        // The stop comes through this thread, as the stop button's does.
        ASSERT_TRUE(support::wait_until([] { return !Store::flag.load(); }, 15s)) << "the run never stopped";
        // 500 ms is ten intervals of this run, long enough for a pair beyond the limit to show up.
        ASSERT_TRUE(wait_quiet(target, 500ms));
        const std::vector<ClickEntry> got = buttons(target);
        const std::size_t n = std::wcstoul(count, nullptr, 10);
        // A count of 5 must give exactly ten messages, with presses at the even places and
        // releases at the odd ones.
        ASSERT_EQ(got.size(), 2 * n) << "messages: " << got.size();
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].message, i % 2 == 0 ? WM_LBUTTONDOWN : WM_LBUTTONUP) << "message " << i;
        EXPECT_TRUE(start_button().visible());
        EXPECT_FALSE(stop_button().visible());
        EXPECT_TRUE(status_shows(L"", 2s) && label(L"status_line").text().empty())
            << narrow(label(L"status_line").text());
    }
}

TEST_F(ClickExtras, AnEmptyOrZeroCountSetsNoLimit) {
    for (const wchar_t* count : {L"", L"0"}) {
        ClickTarget& target = make_target();
        pick(target.hwnd(), {0, 0});
        type(count_field(), count);
        start(L"0.02");
        // Fourteen messages are seven pairs if nothing else is logged. A zero taken as a real
        // limit would have ended the run long before.
        ASSERT_TRUE(target.log().wait_for_count(14, 15s));
        EXPECT_TRUE(Store::flag.load());
        method::clear_cycle_click();
        // Without this wait the next start could fall within the old run's wait and merely
        // continue that run with its old settings.
        ASSERT_TRUE(support::wait_until([] { return !method::progress.in_run.load(); }, 10s));
    }
}

TEST_F(ClickExtras, ACountThatIsNoWholeNumberFromZeroUpRefusesTheStartWithItsOwnTip) {
    // With a window stored as the target, the count is the only thing wrong with the starts in the
    // loop.
    pick(program_->window().handle(), {0, 0});
    toolkit::Label& tip = label(L"count_tip");
    EXPECT_FALSE(tip.visible());
    EXPECT_EQ(tip.style(), toolkit::Style::danger);
    // "-1" and "+2" are here because wcstoul would accept a sign, "1.5" because a fraction is good
    // only for the interval, and 4294967296 because it is 2^32, one more than 32 unsigned bits can
    // hold.
    for (const wchar_t* count : {L"abc", L"-1", L"1.5", L"+2", L"4294967296"}) {
        SCOPED_TRACE(narrow(count));
        type(count_field(), count);
        start(L"1");
        EXPECT_FALSE(Store::flag.load());
        EXPECT_TRUE(tip.visible());
        EXPECT_FALSE(Store::time_tip->visible());
        EXPECT_TRUE(start_button().visible());
        EXPECT_DOUBLE_EQ(tip.requested().x, 120);
        EXPECT_DOUBLE_EQ(tip.requested().y, 296);
    }
    // The interval is read first: a refused one shows its own tip alone.
    start(L"abc");
    // The count field still holds 4294967296 from the loop, so both fields are bad here. Only the
    // interval's tip may show, and the count's tip left from the last refusal must go.
    EXPECT_TRUE(Store::time_tip->visible());
    EXPECT_FALSE(tip.visible());
    // A good count hides the tip again as the start passes.
    type(count_field(), L"3");
    start(L"1");
    EXPECT_TRUE(Store::flag.load());
    EXPECT_FALSE(tip.visible());
    EXPECT_FALSE(Store::time_tip->visible());
}

TEST_F(ClickExtras, TheStatusLineSaysWhatTheRunDoesInEachState) {
    ClickTarget& target = make_target();
    pick(target.hwnd(), {0, 0});
    EXPECT_EQ(label(L"status_line").text(), L"") << "at rest";

    // Four seconds make a single wait long enough to hold the stop, the new start and the second
    // stop that follow.
    start(L"4");
    EXPECT_TRUE(status_shows(L"正在点击：鼠标左键，每 4 秒，已点击 1 次"))
        << narrow(label(L"status_line").text());
    // A stop within the wait takes effect when the wait ends.
    method::clear_cycle_click();
    // The prefix ends before the number of seconds left, which depends on when the stop came.
    EXPECT_TRUE(status_shows(L"已停止：本次等待结束时生效（约 ")) << narrow(label(L"status_line").text());
    // A start within the same wait: the run goes on as it was, and says so.
    choose(L"鼠标右键");
    start(L"1");
    // The panel now says right button and 1 second, yet the line must name the left button and 4
    // seconds, the settings the run began with.
    EXPECT_TRUE(status_shows(L"仍按原设置点击（新设置在下次启动时生效）：鼠标左键，每 4 秒"))
        << narrow(label(L"status_line").text());
    method::clear_cycle_click();
    // Nothing once the last wait has ended.
    EXPECT_TRUE(support::wait_until([] { return label(L"status_line").text().empty(); }, 10s))
        << narrow(label(L"status_line").text());
    EXPECT_FALSE(method::progress.in_run.load());

    // The next run has the new settings.
    start(L"1");
    // The prefix stops short of the count, which may already have passed 1 by the time the line is
    // read.
    EXPECT_TRUE(status_shows(L"正在点击：鼠标右键，每 1 秒，已点击 "))
        << narrow(label(L"status_line").text());
}

TEST_F(ClickExtras, TheStatusLineSaysWhenTheTargetIsGoneAndTheRunGoesOn) {
    // Held by the test and not in targets_, so that it can be destroyed in the middle of the run.
    auto target = std::make_unique<ClickTarget>();
    pick(target->hwnd(), {0, 0});
    start(L"0.05");
    // The run must have clicked this window before it goes, or the test would cover only a target
    // that was never reached.
    ASSERT_TRUE(target->log().wait_for_count(2, 10s));
    target.reset();
    EXPECT_TRUE(status_shows(L"目标窗口已不存在，点击继续。正在点击：鼠标左键，每 0.05 秒"))
        << narrow(label(L"status_line").text());
    // Losing the window does not count as a stop: the flag stays set until TearDown clears it.
    EXPECT_TRUE(Store::flag.load());
}

TEST_F(ClickExtras, TheWorkerTouchesNoWidgetAndTheLineFollowsOnTheWindowsThread) {
    ClickTarget& target = make_target();
    pick(target.hwnd(), {0, 0});
    start(L"0.02");
    const std::wstring shown = label(L"status_line").text();
    // This thread takes no message meanwhile: a worker that waited for it, or changed a widget
    // (which sends a message to it), would send no further pair.
    const auto give_up = std::chrono::steady_clock::now() + 15s;
    // A plain sleep is used because support::wait_until runs this thread's messages, which would
    // let the line update and hide a worker that depends on it.
    while (presses(target) < 5 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(presses(target), 5u) << "the worker waited for the window's thread";
    MSG msg;
    // PeekMessageW first delivers messages that other threads have sent to this one, then looks
    // for a posted WM_SETTEXT. A change sent by the worker would therefore show in the text
    // compared next, and a posted one would be found here.
    EXPECT_FALSE(PeekMessageW(&msg, label(L"status_line").handle(), WM_SETTEXT, WM_SETTEXT, PM_NOREMOVE));
    EXPECT_EQ(label(L"status_line").text(), shown);
    // Once the window's thread runs, the line catches up.
    EXPECT_TRUE(support::wait_until(
        [] {
            const std::wstring text = label(L"status_line").text();
            const std::size_t at = text.find(L"已点击 ");
            // The searched text is four characters long with its space, so at + 4 is the first
            // digit; wcstoul stops at the first character that is no digit. "已点击 12 次" gives 12.
            // Five is the number of presses already seen above.
            return at != std::wstring::npos && std::wcstoul(text.c_str() + at + 4, nullptr, 10) >= 5;
        },
        10s))
        << narrow(label(L"status_line").text());
}

} // namespace
