// The background-click panel on a real main window, and the start and stop requests through every
// state of the tool: which of the two buttons and the two tips show, where, and what is stored.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Project/gui/gui.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "tests/win/support/program.h"

namespace {

using toolkit::Button;
using toolkit::Entry;
using toolkit::Label;
using toolkit::RadioButton;
using toolkit::Widget;

// The main window, its builder in Store::root and the panel, as start-up makes them.
class Panel {
  public:
    // The builder list holds one entry, so the window gets exactly this panel. The rate given here
    // is the one the tests multiply their expected coordinates by, and the two must agree.
    explicit Panel(double rate)
        : program_(rate, {module::panel::background_click}, support::shipped_icon()) {}

    toolkit::MainWindow& window() { return program_.window(); }
    // The one panel built: the main window's only group.
    toolkit::Group& group() { return *window().groups().at(0); }

    // Matches a widget of type W inside the group by its exact text. The tests ASSERT that the
    // pointer is not null before they use it, so a renamed widget ends the test with a failure
    // instead of a crash.
    template <class W> W* find(const std::wstring& text) {
        return group().find<W>([&](const W& widget) { return widget.text() == text; });
    }
    // These accessors go through Store on every call instead of keeping pointers, so the tests
    // look at the widgets that are published there. The references are good only while the Panel
    // lives.
    Button& start() { return *Store::background_click_labelframe_get_button_value->at(L"start"); }
    Button& stop() { return *Store::background_click_labelframe_get_button_value->at(L"stop"); }
    Label& time_tip() { return *Store::time_tip; }
    Label& hwnd_tip() { return *Store::hwnd_tip; }
    Entry& interval_field() { return *Store::background_click_entry_var_time; }

    // What the user types: the field's own text, as the engine reads it.
    void type_interval(const std::wstring& text) { SetWindowTextW(interval_field().handle(), text.c_str()); }
    // A window of the tool's own stands in for a picked target; nothing is sent to it (no worker runs).
    void pick_target() { Store::hwnd = window().handle(); }

  private:
    // The only member: the window lives and dies with it, which lets a test end a panel by closing
    // a scope.
    support::Program program_;
};

// Checks the position that was asked of the layout, not pixels read back from Windows. The checks
// are EXPECT, so one wrong coordinate does not hide the others, and the text in what tells which
// call failed, since the reported line is always in here.
void expect_at(const Widget& widget, double x, double y, const char* what) {
    EXPECT_TRUE(widget.visible()) << what;
    EXPECT_DOUBLE_EQ(widget.requested().x, x) << what;
    EXPECT_DOUBLE_EQ(widget.requested().y, y) << what;
}

// The parameter is the scaling rate. A coordinate of 16 in the design is expected at 16 for rate
// 1.0, at 20 for 1.25 and at 24 for 1.5.
class PanelAtRate : public testing::TestWithParam<double> {};

TEST_P(PanelAtRate, FirstShowsItsTextsDefaultsAndOnlyTheStartButton) {
    const double rate = GetParam();
    Panel panel(rate);

    const toolkit::Group* group = &panel.group();
    EXPECT_EQ(group->text(), L"后台点击");
    EXPECT_DOUBLE_EQ(group->requested().width, 248 * rate);
    EXPECT_DOUBLE_EQ(group->requested().height, 420 * rate);
    // The group is placed by its centre, so the left and top edges follow from the size. At rate
    // 1.0 the centre 660 with width 248 puts x at 536, and the centre 216 with height 420 puts y
    // at 6.
    EXPECT_DOUBLE_EQ(group->requested().x + group->requested().width / 2, 660 * rate);
    EXPECT_DOUBLE_EQ(group->requested().y + group->requested().height / 2, 216 * rate);

    struct Placed {
        const wchar_t* text;
        double x, y;
    };
    // Positions are written unscaled and multiplied by the rate in the loop.
    for (const Placed& label : std::vector<Placed>{{L"点击类型", 16, 24},
                                                   {L"每次点击间隔时间", 16, 64},
                                                   {L"秒", 208, 64},
                                                   {L"启动和停止和热键", 16, 112}}) {
        Label* widget = panel.find<Label>(label.text);
        ASSERT_NE(widget, nullptr);
        expect_at(*widget, label.x * rate, label.y * rate, "label");
        EXPECT_EQ(widget->style(), toolkit::Style::primary);
    }

    // The tips exist, registered and published, but take no place until the engine shows them.
    EXPECT_EQ(panel.time_tip().text(), L"请输入正确的值");
    EXPECT_EQ(panel.hwnd_tip().text(), L"未获取到指定的窗口");
    for (Label* tip : {&panel.time_tip(), &panel.hwnd_tip()}) {
        EXPECT_FALSE(tip->visible());
        EXPECT_EQ(tip->style(), toolkit::Style::danger);
        EXPECT_EQ(tip->parent(), &panel.group());
    }

    Entry& interval = panel.interval_field();
    Entry& hotkey = *Store::background_click_entry_var_hotkey;
    EXPECT_EQ(interval.text(), L"1");
    // The two fields share a column and a width and differ in this: the interval can be edited,
    // the hotkey is read-only.
    EXPECT_FALSE(interval.read_only());
    expect_at(interval, 124 * rate, 60 * rate, "interval field");
    EXPECT_DOUBLE_EQ(interval.requested().width, 80 * rate);
    EXPECT_EQ(hotkey.text(), L"X");
    EXPECT_TRUE(hotkey.read_only());
    expect_at(hotkey, 124 * rate, 108 * rate, "hotkey field");
    EXPECT_DOUBLE_EQ(hotkey.requested().width, 80 * rate);

    RadioButton* left = panel.find<RadioButton>(L"鼠标左键");
    RadioButton* right = panel.find<RadioButton>(L"鼠标右键");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(left->checked());
    EXPECT_FALSE(right->checked());
    expect_at(*left, 80 * rate, 25 * rate, "left radio");
    expect_at(*right, 160 * rate, 25 * rate, "right radio");

    // The exact size catches a third button published beside the two that the accessors know.
    EXPECT_EQ(Store::background_click_labelframe_get_button_value->size(), 2u);
    EXPECT_EQ(panel.start().text(), L"启动脚本");
    EXPECT_EQ(panel.stop().text(), L"停止脚本");
    EXPECT_EQ(panel.start().style(), toolkit::Style::primary);
    EXPECT_EQ(panel.stop().style(), toolkit::Style::danger);
    expect_at(panel.start(), 16 * rate, 160 * rate, "start");
    // The stop button already exists and is published before the first start; it is merely not
    // shown. That is why the tests can ask for it in either state.
    EXPECT_FALSE(panel.stop().visible());
    EXPECT_FALSE(Store::flag.load());
}

TEST_P(PanelAtRate, TheButtonsRunTheEngineAndShareOnePlace) {
    const double rate = GetParam();
    Panel panel(rate);
    // Without a target the start would be refused before the interval is looked at. The interval
    // needs no typing here, because the default text 1 is accepted.
    panel.pick_target();

    panel.start().press();
    EXPECT_TRUE(Store::flag.load());
    // Stop takes over the very coordinates that start had, for instance 20 and 200 at rate 1.25.
    expect_at(panel.stop(), 16 * rate, 160 * rate, "stop after a start");
    EXPECT_FALSE(panel.start().visible());

    panel.stop().press();
    EXPECT_FALSE(Store::flag.load());
    expect_at(panel.start(), 16 * rate, 160 * rate, "start after a stop");
    EXPECT_FALSE(panel.stop().visible());
}

INSTANTIATE_TEST_SUITE_P(Rates, PanelAtRate, testing::Values(1.0, 1.25, 1.5));

TEST(PanelClickType, RadioButtonsSetTheClickType) {
    Panel panel(1.0);
    RadioButton* left = panel.find<RadioButton>(L"鼠标左键");
    RadioButton* right = panel.find<RadioButton>(L"鼠标右键");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Right comes first because left is the default: choosing left at once could pass without
    // doing anything. Going right and then back proves that both choices store their value, 2 and
    // 1.
    right->choose();
    EXPECT_EQ(method::r_v.load(), 2);
    EXPECT_TRUE(right->checked());
    EXPECT_FALSE(left->checked());
    left->choose();
    EXPECT_EQ(method::r_v.load(), 1);
    EXPECT_TRUE(left->checked());
}

// Complements the test above, which calls choose() directly. SendMessageW returns only after the
// control has handled the click, so the stored value can be read at once without pumping messages.
TEST(PanelClickType, RadioChoiceOfTheUserReachesTheAction) {
    Panel panel(1.0);
    panel.window().show();
    RadioButton* right = panel.find<RadioButton>(L"鼠标右键");
    ASSERT_NE(right, nullptr);
    // The control's own click, as the user makes it, not the toolkit's shortcut.
    SendMessageW(right->handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(method::r_v.load(), 2);
}

// The requests show through the panel that is built and through none once it is gone: a request then
// reaches no widget of the destroyed window, and the start it asks for does not happen.
TEST(PanelView, ARequestAfterThePanelIsGoneStartsNothingAndReachesNoWidget) {
    { Panel panel(1.0); }
    // A valid target that does not depend on the destroyed window. With no target the start would
    // be refused for that reason, and the test would say nothing about the missing panel.
    Store::hwnd = GetDesktopWindow();
    method::cycle_click();
    EXPECT_FALSE(Store::flag.load());
    method::clear_cycle_click();
    EXPECT_FALSE(Store::flag.load());
    // Store is global and outlives the test, and its target was set here with no Panel alive,
    // hence the reset at the end.
    support::reset_program(1.0);
}

// --- The requests through the rows of the state table -----------------------------------------------

enum class Before {
    stopped,          // fresh panel
    stopped_hwnd_tip, // a start without a target has shown "未获取到指定的窗口"
    stopped_time_tip, // a refused start has shown "请输入正确的值"
    running,          // an accepted start with the interval 4
};
enum class Request { start, stop };

// One row is a state to begin from, the target and text at the moment of the request, the request
// itself, and what must be true afterwards.
struct Row {
    const char* name;
    Before before;
    // False only means that the test picks no target for the request; it does not take one away.
    // Rows that begin from stopped_time_tip or running must have true, since reaching those states
    // picks one.
    bool target;
    const wchar_t* text; // the interval field's text when the request comes
    Request request;
    // Expected afterwards:
    bool flag;
    bool hwnd_tip, time_tip;
    // Nothing means that the request must leave the stored interval untouched.
    std::optional<double> interval; // the stored interval
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failure would print the bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Must stay equal to the text typed when the test brings the panel to the running state.
constexpr double before_interval = 4.0;

// The last four values are flag, hwnd_tip, time_tip and interval. RunningStartRefused, for
// example, asks for a start with nan during a run at 4: the flag stays true, the time tip shows
// and the interval stays 4, so a refused restart does not end the run. No row expects both tips at
// once, and a stop does not clear a time tip that is already showing.
const Row rows[] = {
    {"StoppedStartNoTarget", Before::stopped, false, L"1", Request::start, false, true, false, std::nullopt},
    // The interval text is not even read without a target.
    {"StoppedStartNoTargetBadText", Before::stopped, false, L"abc", Request::start, false, true, false,
     std::nullopt},
    {"StoppedStartRefused", Before::stopped, true, L"abc", Request::start, false, false, true, std::nullopt},
    {"StoppedStartRefusedAfterNoTarget", Before::stopped_hwnd_tip, true, L"0", Request::start, false, false,
     true, std::nullopt},
    {"StoppedStartRefusedAgain", Before::stopped_time_tip, true, L"-3", Request::start, false, false, true,
     std::nullopt},
    {"StoppedStartAccepted", Before::stopped, true, L"0.5", Request::start, true, false, false, 0.5},
    {"StoppedStartAcceptedHidesNoTargetTip", Before::stopped_hwnd_tip, true, L"2", Request::start, true,
     false, false, 2.0},
    {"StoppedStartAcceptedHidesTimeTip", Before::stopped_time_tip, true, L"3", Request::start, true, false,
     false, 3.0},
    {"RunningStop", Before::running, true, L"4", Request::stop, false, false, false, before_interval},
    {"RunningStartAccepted", Before::running, true, L"0.25", Request::start, true, false, false, 0.25},
    {"RunningStartRefused", Before::running, true, L"nan", Request::start, true, false, true,
     before_interval},
    {"StoppedStop", Before::stopped, true, L"1", Request::stop, false, false, false, std::nullopt},
    {"StoppedStopKeepsTimeTip", Before::stopped_time_tip, true, L"1", Request::stop, false, false, true,
     std::nullopt},
};

class StateTable : public testing::TestWithParam<std::tuple<Row, double>> {};

// Runs in three steps whose order matters: reach the state in row.before, prepare the target and
// text for the request, then send it and compare everything with the row.
TEST_P(StateTable, RequestLeavesExactlyTheRowsWidgetsAndValues) {
    const auto& [row, rate] = GetParam();
    Panel panel(rate);

    // No row types or expects this number, so finding it afterwards proves that nothing was
    // stored.
    constexpr double sentinel = 97.0;
    switch (row.before) {
    case Before::stopped:
        break;
    case Before::stopped_hwnd_tip:
        method::cycle_click();
        // ASSERT rather than EXPECT: if the starting state is not reached, the checks below would
        // judge the wrong transition.
        ASSERT_TRUE(panel.hwnd_tip().visible());
        break;
    case Before::stopped_time_tip:
        panel.pick_target();
        // Any refused text would do to bring up the tip. It is replaced by the row's own text
        // before the request under test.
        panel.type_interval(L"abc");
        method::cycle_click();
        ASSERT_TRUE(panel.time_tip().visible());
        break;
    case Before::running:
        panel.pick_target();
        panel.type_interval(L"4");
        method::cycle_click();
        ASSERT_TRUE(Store::flag.load());
        break;
    }
    // Written after the set-up, so that only the request under test can change it. The running
    // state is left out because its accepted start has stored 4, the value that RunningStop and
    // RunningStartRefused expect to survive.
    if (row.before != Before::running) method::interval = sentinel;
    if (row.target) panel.pick_target();
    // Has to follow the switch, which may have typed a text of its own.
    panel.type_interval(row.text);

    if (row.request == Request::start)
        method::cycle_click();
    else
        method::clear_cycle_click();

    EXPECT_EQ(Store::flag.load(), row.flag);
    // StoppedStartRefused has no interval and so expects 97, while RunningStartAccepted expects
    // 0.25 in place of the earlier 4.
    EXPECT_DOUBLE_EQ(method::interval.load(), row.interval.value_or(sentinel));
    // Exactly one of the two buttons, always at the same place.
    if (row.flag) {
        expect_at(panel.stop(), 16 * rate, 160 * rate, "stop");
        EXPECT_FALSE(panel.start().visible());
    } else {
        expect_at(panel.start(), 16 * rate, 160 * rate, "start");
        EXPECT_FALSE(panel.stop().visible());
    }
    // Each tip has its own place, and the position is checked only when the row expects the tip.
    // At rate 1.5 the hwnd tip belongs at 144 and 246, the time tip at 180 and 132.
    if (row.hwnd_tip)
        expect_at(panel.hwnd_tip(), 96 * rate, 164 * rate, "hwnd_tip");
    else
        EXPECT_FALSE(panel.hwnd_tip().visible());
    if (row.time_tip)
        expect_at(panel.time_tip(), 120 * rate, 88 * rate, "time_tip");
    else
        EXPECT_FALSE(panel.time_tip().visible());
    // The field is the user's: a request never rewrites it.
    EXPECT_EQ(panel.interval_field().text(), row.text);
}

// Combine pairs every row with both rates, so a new row is tested twice without further work.
INSTANTIATE_TEST_SUITE_P(Rows, StateTable,
                         testing::Combine(testing::ValuesIn(rows), testing::Values(1.0, 1.5)),
                         [](const testing::TestParamInfo<std::tuple<Row, double>>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, hence _1_0 instead of 1.0. A third rate needs a suffix
                             // of its own here, or its names would collide with those of 1.5.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 1.0 ? "_1_0" : "_1_5");
                         });

// --- Interval texts -------------------------------------------------------------------------------

struct IntervalCase {
    // Becomes the test's name suffix, so it must be unique and free of blanks and punctuation.
    const char* name;
    const wchar_t* text;
    std::optional<double> value; // nothing: refused with the tip
};

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}

const IntervalCase interval_cases[] = {
    {"One", L"1", 1.0},
    {"Half", L"0.5", 0.5},
    {"Blanks", L" 2 ", 2.0},
    {"PlusSign", L"+3", 3.0},
    {"NoLeadingDigit", L".5", 0.5},
    {"NoTrailingDigit", L"5.", 5.0},
    {"Exponent", L"1e-3", 0.001},
    {"Empty", L"", std::nullopt},
    {"Letters", L"abc", std::nullopt},
    {"Comma", L"1,5", std::nullopt},
    {"Zero", L"0", std::nullopt},
    {"NegativeZero", L"-0", std::nullopt},
    {"Negative", L"-3", std::nullopt},
    {"Infinity", L"inf", std::nullopt},
    {"NotANumber", L"nan", std::nullopt},
    {"Overflow", L"1e400", std::nullopt},
    {"Underflow", L"1e-400", std::nullopt},
    // 0xFFFFFFFE milliseconds, the longest wait Windows takes, and past it.
    {"LongestWait", L"4294967.294", 4294967.294},
    {"LongerThanAnyWait", L"4294967.295", std::nullopt},
    {"FarLongerThanAnyWait", L"1e308", std::nullopt},
};

class IntervalText : public testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalText, IsAcceptedWithItsValueOrRefusedWithTheTipAlone) {
    const IntervalCase& c = GetParam();
    Panel panel(1.0);
    panel.pick_target();
    // A marker that no case uses as its value; a refused text must leave it in place.
    method::interval = 42.0;
    panel.type_interval(c.text);

    // Goes through the button, unlike the state table, which calls the engine's functions
    // directly.
    panel.start().press();

    if (c.value) {
        EXPECT_TRUE(Store::flag.load());
        EXPECT_DOUBLE_EQ(method::interval.load(), *c.value);
        EXPECT_FALSE(panel.time_tip().visible());
        EXPECT_TRUE(panel.stop().visible());
        EXPECT_FALSE(panel.start().visible());
    } else {
        EXPECT_FALSE(Store::flag.load());
        EXPECT_DOUBLE_EQ(method::interval.load(), 42.0);
        EXPECT_TRUE(panel.time_tip().visible());
        EXPECT_TRUE(panel.start().visible());
        EXPECT_FALSE(panel.stop().visible());
    }
    // Holds for both outcomes, because a target was picked beforehand.
    EXPECT_FALSE(panel.hwnd_tip().visible());
}

INSTANTIATE_TEST_SUITE_P(Texts, IntervalText, testing::ValuesIn(interval_cases),
                         [](const testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

TEST(PanelTyping, TheIntervalFieldTakesTypingAndTheHotkeyFieldDoesNot) {
    Panel panel(1.0);
    // The messages below are sent straight to the controls, so neither field needs the focus.
    panel.window().show();
    Entry& interval = panel.interval_field();
    Entry& hotkey = *Store::background_click_entry_var_hotkey;

    // WM_CHAR is what typing delivers to an EDIT; a read-only one refuses it.
    SendMessageW(interval.handle(), WM_CHAR, L'5', 0);
    SendMessageW(hotkey.handle(), WM_CHAR, L'Q', 0);
    // Where the character lands depends on the caret and the selection, so the exact text is left
    // open: it must have changed and must contain the 5.
    EXPECT_NE(interval.text(), L"1");
    EXPECT_NE(interval.text().find(L'5'), std::wstring::npos);
    EXPECT_EQ(hotkey.text(), L"X");
}

} // namespace
