// The whole window by keyboard, with real keys through the program's own event loop: the order in
// which Tab moves the focus, Tab and Esc in the hotkey field, Enter on a button and in the interval
// field, and the hotkey pressed in the interval field.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

HWND hwnd_of(const toolkit::Window& w) {
    return w.handle();
}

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

    HWND main() const { return hwnd_of(program.window()); }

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
// buttons Tab stops at the chosen one, as in any dialog ("鼠标左键" at first).
TEST_F(Keyboard, TabMovesTheFocusInReadingOrderAndShiftTabBack) {
    const std::vector<Place> order{
        {L"窗口信息", 72, 8},    {L"窗口信息", 220, 8},   {L"窗口信息", 72, 48},  {L"窗口信息", 72, 88},
        {L"窗口信息", 220, 88},  {L"窗口信息", 72, 128},  {L"窗口信息", 72, 168}, {L"窗口信息", 72, 208},
        {L"窗口信息", 380, 208}, {L"坐标", 72, 4},        {L"坐标", 224, 4},      {L"坐标", 72, 44},
        {L"坐标", 224, 44},      {L"坐标", 72, 84},       {L"控制", 12, 8},       {L"控制", 96, 8},
        {L"控制", 12, 48},       {L"控制", 96, 48},       {L"控制", 32, 88},      {L"后台点击", 80, 25},
        {L"后台点击", 124, 60},  {L"后台点击", 124, 108}, {L"后台点击", 16, 160},
    };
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
    HWND field = hwnd_of(*Store::background_click_entry_var_hotkey);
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
    focus(hwnd_of(start));
    // Without a target, the start request shows its tip.
    ASSERT_FALSE(Store::hwnd_tip->visible());
    EXPECT_TRUE(press(VK_RETURN, false, [&] { return Store::hwnd_tip->visible(); }))
        << "Enter did not press the focused button";
    EXPECT_FALSE(Store::flag.load());
}

TEST_F(Keyboard, EnterInTheIntervalFieldDoesNothing) {
    Store::hwnd = platform::number_of(program.window().handle());
    HWND interval = hwnd_of(*Store::background_click_entry_var_time);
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
    Store::hwnd = platform::number_of(program.window().handle());
    HWND interval = hwnd_of(*Store::background_click_entry_var_time);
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

} // namespace
