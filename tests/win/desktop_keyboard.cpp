// The whole window by keyboard, with real keys through the program's own event loop: the order in
// which Tab moves the focus, the arrows among the radio buttons, Tab and Esc in the hotkey field,
// Space and Enter on the start and stop buttons and in the interval field, and the hotkey pressed in
// the interval field.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include "Project/method/click_type.h"
#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

// Where the focus is, as a reader of the window names it: the caption of the panel and the place of
// the control in it (layout units, at rate 1), or the main window itself.
struct Place {
    std::wstring panel;
    double x = 0, y = 0;
    bool operator==(const Place&) const = default;
};

void PrintTo(const Place& place, std::ostream* out) {
    *out << testing::PrintToString(place.panel) << " (" << place.x << ", " << place.y << ")";
}

const Place main_window{L"main window", 0, 0};

// The whole program, as start-up builds it, shown in front, with the hotkey watcher's first step done
// (the hook installed, X in force). Rate 1: places in pixels are layout units.
class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        module::set_start_click_type();
        module::order_focus();
        program.window().show();
        ASSERT_TRUE(method::start_hotkey_watch());
        ASSERT_TRUE(support::wait_in_event_loop(
            [&] {
                if (GetForegroundWindow() != main()) SetForegroundWindow(main());
                return GetForegroundWindow() == main();
            },
            5000ms));
    }
    void TearDown() override {
        for (const WORD held : {VK_SHIFT, VK_MENU, VK_CONTROL})
            if (GetAsyncKeyState(held) < 0) support::key_up(held);
    }

    HWND main() const { return program.window().handle(); }

    Place focused() const {
        HWND focus = GetFocus();
        if (focus == main()) return main_window;
        for (const toolkit::Group* group : program.window().groups())
            for (const auto& widget : group->children())
                if (widget->handle() == focus)
                    return {group->text(), widget->requested().x, widget->requested().y};
        for (const auto& widget : program.window().children())
            if (widget->handle() == focus)
                return {L"(no panel)", widget->requested().x, widget->requested().y};
        return {L"(a window of no widget)", 0, 0};
    }

    // Focuses window and waits until the loop has given it the focus.
    void focus(HWND window) {
        SetFocus(window);
        ASSERT_TRUE(support::wait_in_event_loop([&] { return GetFocus() == window; }, 5000ms));
    }

    // Presses and releases a key, with Shift held around it when asked, and runs the loop until done()
    // holds.
    bool press(WORD vk, bool shift, const std::function<bool()>& done) {
        if (shift) support::key_down(VK_SHIFT);
        support::tap(vk);
        if (shift) support::key_up(VK_SHIFT);
        return support::wait_in_event_loop(done, 5000ms);
    }

    support::ScratchDir scratch;
    support::Program program{1.0,
                             {module::panel::background_click, module::panel::position,
                              module::panel::window_information, module::panel::control}};
};

// Reading order: the window-information panel, the coordinates panel, the control panel, then the
// background-click panel, each row by row from the top, each row from left to right. Of the two radio
// buttons Tab stops at the chosen one, as in any dialog ("鼠标左键" at first). Below the start button
// come the click options: the chosen "点击位置" ("窗口左上角" at first), then the "点击次数" field.
const std::vector<Place> reading_order{
    {L"窗口信息", 72, 8},    {L"窗口信息", 220, 8},   {L"窗口信息", 72, 48},  {L"窗口信息", 72, 88},
    {L"窗口信息", 220, 88},  {L"窗口信息", 72, 128},  {L"窗口信息", 72, 168}, {L"窗口信息", 72, 208},
    {L"窗口信息", 380, 208}, {L"坐标", 72, 4},        {L"坐标", 224, 4},      {L"坐标", 72, 44},
    {L"坐标", 224, 44},      {L"坐标", 72, 84},       {L"控制", 12, 8},       {L"控制", 96, 8},
    {L"控制", 12, 48},       {L"控制", 96, 48},       {L"控制", 32, 88},      {L"后台点击", 80, 25},
    {L"后台点击", 124, 60},  {L"后台点击", 124, 108}, {L"后台点击", 16, 160}, {L"后台点击", 80, 208},
    {L"后台点击", 124, 268},
};

TEST_F(Keyboard, TabMovesTheFocusInReadingOrderAndShiftTabBack) {
    const std::vector<Place>& order = reading_order;
    focus(main());
    std::vector<Place> seen;
    for (std::size_t i = 0; i < order.size() + 1; ++i) {
        const HWND before = GetFocus();
        ASSERT_TRUE(press(VK_TAB, false, [&] { return GetFocus() != before; })) << "Tab number " << i + 1;
        seen.push_back(focused());
    }
    std::vector<Place> expected = order;
    expected.push_back(order.front()); // round again
    EXPECT_EQ(seen, expected);

    std::vector<Place> back;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const HWND before = GetFocus();
        ASSERT_TRUE(press(VK_TAB, true, [&] { return GetFocus() != before; }))
            << "Shift+Tab number " << i + 1;
        back.push_back(focused());
    }
    std::vector<Place> reversed(order.rbegin(), order.rend());
    EXPECT_EQ(back, reversed);
}

struct FieldKey {
    const char* what;
    WORD vk;
    bool shift;
    const wchar_t* field_text;
    const wchar_t* hotkey;
    Place focus_after;
};

void PrintTo(const FieldKey& key, std::ostream* out) {
    *out << key.what;
}

class HotkeyField : public Keyboard, public ::testing::WithParamInterface<FieldKey> {};

// Tab and Shift+Tab move on, Esc leaves the field; any other key becomes the hotkey.
TEST_P(HotkeyField, KeyLeavesTheFieldItsTextTheHotkeyAndTheFocus) {
    const FieldKey& key = GetParam();
    HWND field = Store::background_click_entry_var_hotkey->handle();
    focus(field);
    ASSERT_TRUE(press(key.vk, key.shift, [&] {
        return GetFocus() != field && !platform::key_event_awaited();
    })) << "the focus stayed in the hotkey field";
    // The watcher's next cycle puts the field's text in force.
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_EQ(support::window_text(field), key.field_text);
    EXPECT_EQ(*method::hotkey_in_force(), key.hotkey);
    EXPECT_EQ(focused(), key.focus_after);
    EXPECT_FALSE(Store::flag.load());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HotkeyField,
    testing::Values(FieldKey{"Tab", VK_TAB, false, L"X", L"X", {L"后台点击", 16, 160}},
                    FieldKey{"ShiftTab", VK_TAB, true, L"X", L"X", {L"后台点击", 124, 60}},
                    FieldKey{"Escape", VK_ESCAPE, false, L"X", L"X", main_window},
                    FieldKey{"F2", VK_F2, false, L"F2", L"F2", main_window},
                    FieldKey{"Q", 'Q', false, L"Q", L"Q", main_window}),
    [](const testing::TestParamInfo<FieldKey>& info) { return std::string(info.param.what); });

TEST_F(Keyboard, EnterPressesTheFocusedButton) {
    toolkit::Button& start = *Store::background_click_labelframe_get_button_value->at(L"start");
    focus(start.handle());
    // Without a target, the start request shows its tip.
    ASSERT_FALSE(Store::hwnd_tip->visible());
    EXPECT_TRUE(press(VK_RETURN, false, [&] { return Store::hwnd_tip->visible(); }))
        << "Enter did not press the focused button";
    EXPECT_FALSE(Store::flag.load());
}

TEST_F(Keyboard, EnterInTheIntervalFieldDoesNothing) {
    Store::hwnd = program.window().handle();
    HWND interval = Store::background_click_entry_var_time->handle();
    focus(interval);
    SendMessageW(interval, EM_SETSEL, 1, 1);
    support::tap(VK_RETURN);
    // A digit typed after it shows that the loop has taken the Enter.
    ASSERT_TRUE(press('7', false, [&] { return support::window_text(interval) == L"17"; }))
        << testing::PrintToString(support::window_text(interval));
    EXPECT_EQ(GetFocus(), interval);
    EXPECT_FALSE(Store::flag.load());
    EXPECT_FALSE(Store::time_tip->visible());
    EXPECT_FALSE(Store::hwnd_tip->visible());
}

TEST_F(Keyboard, TheHotkeyPressedInTheIntervalFieldStartsClickingAndTypesNothing) {
    Store::hwnd = program.window().handle();
    HWND interval = Store::background_click_entry_var_time->handle();
    SetWindowTextW(interval, L"0.5");
    focus(interval);
    SendMessageW(interval, EM_SETSEL, 3, 3);
    const std::uint64_t events = platform::keyboard_hook_event_count();
    support::tap('X');
    ASSERT_TRUE(support::wait_in_event_loop(
        [&] { return platform::keyboard_hook_event_count() >= events + 2; }, 5000ms));
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_TRUE(Store::flag.load()) << "the hotkey's release did not start clicking";
    // A digit after it shows that the loop has taken every message of the X key.
    ASSERT_TRUE(
        press('7', false, [&] { return support::window_text(interval).find(L'7') != std::wstring::npos; }));
    EXPECT_EQ(support::window_text(interval), L"0.57");
    EXPECT_FALSE(Store::time_tip->visible());
}

const Place left_button{L"后台点击", 80, 25};
const Place right_button{L"后台点击", 160, 25};

struct Arrow {
    const char* what;
    WORD vk;
};

void PrintTo(const Arrow& arrow, std::ostream* out) {
    *out << arrow.what;
}

class RadioArrows : public Keyboard, public ::testing::WithParamInterface<Arrow> {
  protected:
    toolkit::RadioButton& radio(const wchar_t* text) const {
        for (const toolkit::Group* group : program.window().groups())
            if (auto* r = group->find<toolkit::RadioButton>(
                    [&](const toolkit::RadioButton& radio) { return radio.text() == text; }))
                return *r;
        throw std::runtime_error("no such radio button");
    }
};

// As in a dialog: an arrow on a radio button moves the focus to the other of its choice and chooses
// it, round from the last to the first; Tab then stops at the chosen one and leaves the choice.
TEST_P(RadioArrows, MoveTheFocusAndTheChoiceWithinTheClickTypeAndTabStopsAtTheChosenOne) {
    const WORD arrow = GetParam().vk;
    toolkit::RadioButton& left = radio(L"鼠标左键");
    toolkit::RadioButton& right = radio(L"鼠标右键");
    focus(left.handle());
    ASSERT_TRUE(left.checked());
    ASSERT_EQ(method::r_v.load(), 1);

    ASSERT_TRUE(press(arrow, false, [&] { return GetFocus() == right.handle(); }))
        << "the arrow left the focus at " << testing::PrintToString(focused());
    EXPECT_TRUE(support::wait_in_event_loop([&] { return method::r_v.load() == 2; }, 5000ms))
        << "the arrow moved the focus without choosing";
    EXPECT_TRUE(right.checked());
    EXPECT_FALSE(left.checked());

    ASSERT_TRUE(press(arrow, false, [&] { return GetFocus() == left.handle(); }))
        << "the second arrow left the focus at " << testing::PrintToString(focused());
    EXPECT_TRUE(support::wait_in_event_loop([&] { return method::r_v.load() == 1; }, 5000ms));
    EXPECT_TRUE(left.checked());

    // Chosen by the arrows, the right button is the group's one tab stop: Shift+Tab from the
    // interval field comes back to it.
    ASSERT_TRUE(press(arrow, false, [&] { return GetFocus() == right.handle(); }));
    ASSERT_TRUE(press(VK_TAB, false, [&] {
        return GetFocus() == Store::background_click_entry_var_time->handle();
    })) << testing::PrintToString(focused());
    ASSERT_TRUE(
        press(VK_TAB, true, [&] { return GetFocus() != Store::background_click_entry_var_time->handle(); }));
    EXPECT_EQ(focused(), right_button);
    EXPECT_EQ(method::r_v.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(Keys, RadioArrows,
                         testing::Values(Arrow{"Right", VK_RIGHT}, Arrow{"Down", VK_DOWN},
                                         Arrow{"Left", VK_LEFT}, Arrow{"Up", VK_UP}),
                         [](const testing::TestParamInfo<Arrow>& info) {
                             return std::string(info.param.what);
                         });

// The arrows on any other control move the focus nowhere: each is a group of its own.
TEST_F(Keyboard, AnArrowOnTheStartButtonLeavesTheFocusThere) {
    toolkit::Button& start = *Store::background_click_labelframe_get_button_value->at(L"start");
    focus(start.handle());
    support::tap(VK_RIGHT);
    support::tap(VK_DOWN);
    // A Tab after them shows that the loop has taken both arrows.
    ASSERT_TRUE(press(VK_TAB, false, [&] { return GetFocus() != start.handle(); }));
    EXPECT_EQ(focused(), (Place{L"后台点击", 80, 208})) << "the arrows moved the focus off the button";
}

struct Toggle {
    const char* what;
    WORD vk;
};

void PrintTo(const Toggle& toggle, std::ostream* out) {
    *out << toggle.what;
}

class StartStopKeys : public Keyboard, public ::testing::WithParamInterface<Toggle> {};

// The pressed button gives way to the other, and the focus goes with it: the same key again undoes
// what the first did.
TEST_P(StartStopKeys, TheKeyOnStartStartsAndTheSameKeyAgainStops) {
    Store::hwnd = program.window().handle();
    toolkit::Button& start = *Store::background_click_labelframe_get_button_value->at(L"start");
    toolkit::Button& stop = *Store::background_click_labelframe_get_button_value->at(L"stop");
    focus(start.handle());
    ASSERT_TRUE(press(GetParam().vk, false, [&] { return Store::flag.load(); })) << "the key did not start";
    EXPECT_TRUE(support::wait_in_event_loop([&] { return GetFocus() == stop.handle(); }, 5000ms))
        << "the focus did not go to the stop button: " << testing::PrintToString(focused());
    ASSERT_TRUE(press(GetParam().vk, false, [&] { return !Store::flag.load(); }))
        << "the key again did not stop";
    EXPECT_TRUE(support::wait_in_event_loop([&] { return GetFocus() == start.handle(); }, 5000ms))
        << testing::PrintToString(focused());
    EXPECT_TRUE(start.visible());
    EXPECT_FALSE(stop.visible());
}

INSTANTIATE_TEST_SUITE_P(Keys, StartStopKeys,
                         testing::Values(Toggle{"Space", VK_SPACE}, Toggle{"Enter", VK_RETURN}),
                         [](const testing::TestParamInfo<Toggle>& info) {
                             return std::string(info.param.what);
                         });

// A start from elsewhere (the hotkey while the interval field has the focus) leaves the focus where
// the user is.
TEST_F(Keyboard, AStartFromTheHotkeyLeavesTheFocusInTheIntervalField) {
    Store::hwnd = program.window().handle();
    HWND interval = Store::background_click_entry_var_time->handle();
    focus(interval);
    method::on_release_callback(L"X");
    ASSERT_TRUE(method::hotkey_poll_cycle());
    ASSERT_TRUE(Store::flag.load());
    EXPECT_EQ(GetFocus(), interval);
}

struct HotkeyInInterval {
    const char* what;
    WORD vk;
    const wchar_t* hotkey;      // its name, as the capture would show it
    const wchar_t* field_after; // with the comma typed after it, where the caret was
};

void PrintTo(const HotkeyInInterval& key, std::ostream* out) {
    *out << key.what;
}

class HotkeyInTheIntervalField : public Keyboard, public ::testing::WithParamInterface<HotkeyInInterval> {};

// A hotkey that cannot edit an interval types nothing into it; one that can still edits it. Either
// way its release starts clicking.
TEST_P(HotkeyInTheIntervalField, TypesWhatCanEditAnIntervalAndTogglesClickingAlways) {
    const HotkeyInInterval& key = GetParam();
    Store::background_click_entry_var_hotkey->variable()->set(key.hotkey);
    ASSERT_TRUE(method::hotkey_poll_cycle());
    ASSERT_EQ(*method::hotkey_in_force(), key.hotkey);
    Store::hwnd = program.window().handle();
    HWND interval = Store::background_click_entry_var_time->handle();
    // The caret between the digits: every row leaves a valid interval, so that each start is taken.
    SetWindowTextW(interval, L"25");
    focus(interval);
    SendMessageW(interval, EM_SETSEL, 1, 1);
    const std::uint64_t events = platform::keyboard_hook_event_count();
    support::tap(key.vk);
    ASSERT_TRUE(support::wait_in_event_loop(
        [&] { return platform::keyboard_hook_event_count() >= events + 2; }, 5000ms));
    // Before another key's release withdraws the request.
    ASSERT_TRUE(method::hotkey_poll_cycle());
    EXPECT_TRUE(Store::flag.load()) << "the hotkey's release did not start clicking";
    // A key typed after it shows that the loop has taken every message of the hotkey.
    ASSERT_TRUE(press(VK_OEM_COMMA, false,
                      [&] { return support::window_text(interval).find(L',') != std::wstring::npos; }));
    EXPECT_EQ(support::window_text(interval), key.field_after);
    EXPECT_FALSE(Store::time_tip->visible());
}

INSTANTIATE_TEST_SUITE_P(Keys, HotkeyInTheIntervalField,
                         testing::Values(HotkeyInInterval{"X", 'X', L"X", L"2,5"},
                                         HotkeyInInterval{"F8", VK_F8, L"F8", L"2,5"},
                                         HotkeyInInterval{"Digit1", '1', L"1", L"21,5"},
                                         HotkeyInInterval{"Period", VK_OEM_PERIOD, L"PERIOD", L"2.,5"},
                                         HotkeyInInterval{"Backspace", VK_BACK, L"BACKSPACE", L",5"}),
                         [](const testing::TestParamInfo<HotkeyInInterval>& info) {
                             return std::string(info.param.what);
                         });

// The program as a user starts it: the first stop in reading order has the focus as the window
// opens, so Enter and Space work before any click, and Tab goes round in reading order. The places
// of its controls are told by where this test's own copy of the window has the same controls.
TEST_F(Keyboard, TheProgramAsItStartsHasTheFocusOnTheFirstStopAndTabsInReadingOrder) {
    // A control's offset from its group's window, with the group's caption, names its place.
    auto key_of = [](HWND control) {
        HWND group = GetParent(control);
        const RECT g = support::screen_rect(group), c = support::screen_rect(control);
        return std::make_tuple(support::window_text(group), c.left - g.left, c.top - g.top);
    };
    std::map<std::tuple<std::wstring, LONG, LONG>, Place> places;
    for (const toolkit::Group* group : program.window().groups())
        for (const auto& widget : group->children())
            places[key_of(widget->handle())] = {group->text(), widget->requested().x, widget->requested().y};
    auto place_of = [&](HWND control) {
        if (control == nullptr) return Place{L"(nothing)", 0, 0};
        if (GetAncestor(control, GA_ROOT) == control) return main_window;
        const auto found = places.find(key_of(control));
        return found != places.end() ? found->second : Place{L"(a window of no widget)", 0, 0};
    };

    support::ScratchDir dir;
    support::ProcessOptions options;
    options.working_directory = dir.path().wstring();
    support::Process tool(support::program_path(), options);
    HWND window = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            window = support::find_top_window(L"KestrovaMain", L"Kestrova", tool.pid());
            return window != nullptr && IsWindowVisible(window);
        },
        20s));
    ASSERT_TRUE(support::bring_to_front(window));
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    auto tool_focus = [thread] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
    };
    HWND first = nullptr;
    EXPECT_TRUE(support::wait_until([&] { return (first = tool_focus()) != nullptr; }, 5000ms))
        << "no control of the program has the focus";
    EXPECT_EQ(place_of(first), reading_order.front());

    std::vector<Place> seen{place_of(first)};
    for (std::size_t i = 1; i < reading_order.size() + 1; ++i) {
        const HWND before = tool_focus();
        support::tap(VK_TAB);
        HWND now = nullptr;
        ASSERT_TRUE(support::wait_until([&] { return (now = tool_focus()) != before; }, 5000ms))
            << "Tab number " << i << " moved no focus";
        seen.push_back(place_of(now));
    }
    std::vector<Place> expected = reading_order;
    expected.push_back(reading_order.front()); // round again
    EXPECT_EQ(seen, expected);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tool.wait(20s).has_value());
}

} // namespace
