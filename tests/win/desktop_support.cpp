// Real input through SendInput reaches the click target: pointer position, buttons, drags, keys.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;
using support::Button;
using support::ClickEntry;
using support::ClickWindow;

// If GetCursorPos fails, the point stays (0, 0), which a caller waiting for another position sees
// as not there yet.
POINT cursor() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}

// Mouse messages carry their position relative to the receiving window's client area, x in the low
// word and y in the high word. A client point of (100, 150) becomes 0x00960064, so whole positions
// can be compared as one number.
LPARAM client_lparam(HWND window, POINT screen) {
    const POINT client = support::to_client(window, screen);
    return MAKELPARAM(client.x, client.y);
}

// Releases anything a failed test left pressed, so the next test starts from a quiet desktop.
class Desktop : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too, when the test's own target is already destroyed. A negative
    // GetAsyncKeyState means the key is down now; testing it first avoids sending a release that
    // nothing is waiting for.
    void TearDown() override {
        if (GetAsyncKeyState(VK_LBUTTON) < 0) support::release(Button::left);
        if (GetAsyncKeyState(VK_RBUTTON) < 0) support::release(Button::right);
        if (GetAsyncKeyState(VK_MBUTTON) < 0) support::release(Button::middle);
        if (GetAsyncKeyState(VK_MENU) < 0) support::key_up(VK_MENU);
    }

    // Waits until the target has handled everything sent so far and the log holds n entries.
    static std::vector<ClickEntry> entries(support::ClickTarget& target, std::uint32_t n) {
        // The wait ends at n or more entries, so each caller also checks the exact size. Both
        // checks here are EXPECT, because ASSERT cannot be used in a function that returns a
        // value: after a timeout the short log is still returned, and must be measured before it
        // is indexed.
        EXPECT_TRUE(target.log().wait_for_count(n, 10s)) << "log holds " << target.log().count();
        // WM_NULL does nothing itself; its reply shows that the target's thread is taking messages
        // again after logging the last entry.
        EXPECT_TRUE(SendMessageTimeoutW(target.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr));
        return target.log().entries();
    }
};

TEST_F(Desktop, PointerLandsOnTheExactPixel) {
    // The virtual screen spans all monitors, and its origin is negative when one lies left of or
    // above the primary. The last pixel is origin plus size minus one: 1919 for a width of 1920
    // starting at 0.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1;
    const int bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1;
    // Corners and near-edge points show scaling errors at the limits, and the neighbours (640,
    // 512) and (641, 513) show rounding that is off by one. The fixed points need a desktop that
    // contains them, at least 1000 pixels wide and 518 high when it starts at (0, 0).
    const POINT points[] = {{left, top},
                            {right, bottom},
                            {left, bottom},
                            {right, top},
                            {1, 1},
                            {right - 1, 2},
                            {333, 517},
                            {640, 512},
                            {641, 513},
                            {999, 1},
                            {(left + right) / 2, (top + bottom) / 2}};
    for (const POINT p : points) {
        support::move_pointer(p);
        EXPECT_TRUE(support::wait_until([&] { return cursor().x == p.x && cursor().y == p.y; }, 2s))
            << "wanted " << p.x << "," << p.y << " got " << cursor().x << "," << cursor().y;
    }
}

TEST_F(Desktop, EachButtonClickIsRecordedWithItsMessagesAndPosition) {
    struct Case {
        Button button;
        UINT down, up;
        WPARAM down_wparam;
    };
    const Case cases[] = {
        {Button::left, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
        {Button::right, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
        {Button::middle, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
    };
    support::ClickTargetOptions options;
    options.rect = RECT{200, 150, 700, 550};
    support::ClickTarget target(options);
    // Counts the entries so far and also spaces the clicks: 0, 2 and 4 give (300, 300), (420, 340)
    // and (540, 380), all inside the rectangle.
    std::uint32_t expected = 0;
    for (const Case& c : cases) {
        // Apart in space and time, so no two clicks make a double click.
        const POINT at{300 + static_cast<LONG>(expected) * 60, 300 + static_cast<LONG>(expected) * 20};
        support::click(at, c.button, &target.log());
        expected += 2;
        const auto log = entries(target, expected);
        ASSERT_EQ(log.size(), expected);
        // The log keeps growing across the cases, so the current pair is the last two entries:
        // log[2] and log[3] when expected is 4.
        const ClickEntry& down = log[expected - 2];
        const ClickEntry& up = log[expected - 1];
        EXPECT_EQ(down.message, c.down);
        EXPECT_EQ(down.wparam, c.down_wparam);
        EXPECT_EQ(down.lparam, client_lparam(target.hwnd(), at));
        EXPECT_EQ(up.message, c.up);
        // The button flags describe the state after the event, so a release no longer carries its
        // own button.
        EXPECT_EQ(up.wparam, 0u);
        EXPECT_EQ(up.lparam, client_lparam(target.hwnd(), at));
        EXPECT_EQ(down.window, ClickWindow::top);
        EXPECT_LE(down.qpc, up.qpc);
    }
}

TEST_F(Desktop, TwoQuickClicksMakeADoubleClick) {
    support::ClickTarget target;
    const POINT at = support::center_of(target.hwnd());
    support::click(at, Button::left, &target.log());
    support::click(at, Button::left, &target.log());
    const auto log = entries(target, 4);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(log[1].message, static_cast<UINT>(WM_LBUTTONUP));
    // The second press arrives as a double click in place of a plain press, which Windows does
    // only for window classes with CS_DBLCLKS. Two clicks therefore still make four entries.
    EXPECT_EQ(log[2].message, static_cast<UINT>(WM_LBUTTONDBLCLK));
    EXPECT_EQ(log[3].message, static_cast<UINT>(WM_LBUTTONUP));
}

TEST_F(Desktop, ADragPressesAtTheStartAndReleasesAtTheEnd) {
    support::ClickTargetOptions options;
    options.rect = RECT{100, 100, 600, 500};
    support::ClickTarget target(options);
    const POINT from{180, 200}, to{520, 430};
    support::drag(from, to, 12, Button::left, &target.log());
    // Mouse moves are counted apart from the entries, so the whole drag adds only its press and
    // its release.
    const auto log = entries(target, 2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(log[0].lparam, client_lparam(target.hwnd(), from));
    EXPECT_EQ(log[1].message, static_cast<UINT>(WM_LBUTTONUP));
    // The window captured the pointer on the press, so the release comes to it too.
    EXPECT_EQ(log[1].lparam, client_lparam(target.hwnd(), to));
    EXPECT_EQ(cursor().x, to.x);
    EXPECT_EQ(cursor().y, to.y);
}

TEST_F(Desktop, AClickOnTheChildIsRecordedAsTheChilds) {
    support::ClickTargetOptions options;
    options.child = true;
    support::ClickTarget target(options);
    const POINT at = support::center_of(target.child());
    support::click(at, Button::right, &target.log());
    const auto log = entries(target, 2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(log[0].window, ClickWindow::child);
    // The position is relative to the child's client area, not its parent's, so the child's handle
    // does the conversion.
    EXPECT_EQ(log[0].lparam, client_lparam(target.child(), at));
    EXPECT_EQ(log[1].message, static_cast<UINT>(WM_RBUTTONUP));
    EXPECT_EQ(log[1].window, ClickWindow::child);
}

TEST_F(Desktop, KeysReachTheFocusedTargetWithBothCodes) {
    support::ClickTarget target;
    // A click activates the target and gives it the keyboard focus.
    support::click(support::center_of(target.hwnd()), Button::left, &target.log());
    ASSERT_TRUE(entries(target, 2).size() == 2);
    // Keys go to the foreground window's focus, so sending them before the target is in front
    // would lose them to another window.
    ASSERT_TRUE(support::wait_until([&] { return GetForegroundWindow() == target.hwnd(); }, 5s));

    struct Case {
        WORD vk;
        bool extended;
    };
    // The arrows, Delete and Home share scan codes with the numeric keypad; only the extended bit
    // tells them apart.
    const Case cases[] = {{'A', false},    {'7', false},      {VK_F5, false}, {VK_SPACE, false},
                          {VK_LEFT, true}, {VK_DELETE, true}, {VK_HOME, true}};
    // The activating click has already logged two entries.
    std::uint32_t expected = 2;
    for (const Case& c : cases) {
        EXPECT_EQ(support::is_extended_key(c.vk), c.extended);
        support::tap(c.vk);
        expected += 2;
        const auto log = entries(target, expected);
        ASSERT_EQ(log.size(), expected);
        const ClickEntry& down = log[expected - 2];
        const ClickEntry& up = log[expected - 1];
        const auto scan = MapVirtualKeyW(c.vk, MAPVK_VK_TO_VSC);
        EXPECT_NE(scan, 0u) << c.vk;
        EXPECT_EQ(down.message, static_cast<UINT>(WM_KEYDOWN)) << c.vk;
        EXPECT_EQ(down.wparam, c.vk);
        // Bits 16 to 23 hold the scan code and bit 24 the extended flag. With scan code 0x4B, a
        // first press of the left arrow is 0x014B0001.
        EXPECT_EQ((down.lparam >> 16) & 0xFF, scan) << c.vk;
        EXPECT_EQ(((down.lparam >> 24) & 1) != 0, c.extended) << c.vk;
        EXPECT_EQ(up.message, static_cast<UINT>(WM_KEYUP)) << c.vk;
        EXPECT_EQ(up.wparam, c.vk);
        EXPECT_EQ((up.lparam >> 16) & 0xFF, scan) << c.vk;
        EXPECT_NE(up.lparam & (1LL << 31), 0) << "transition bit of a release, " << c.vk;
    }
}

TEST_F(Desktop, KeysHeldWithAltArriveAsSystemKeys) {
    support::ClickTarget target;
    support::click(support::center_of(target.hwnd()), Button::left, &target.log());
    ASSERT_EQ(entries(target, 2).size(), 2u);
    ASSERT_TRUE(support::wait_until([&] { return GetForegroundWindow() == target.hwnd(); }, 5s));
    support::key_down(VK_MENU);
    // The tap must lie wholly between Alt's press and release, or K's release would arrive as a
    // plain WM_KEYUP.
    support::tap('K');
    support::key_up(VK_MENU);
    // Two entries from the click, then Alt down, K down, K up and Alt up.
    const auto log = entries(target, 6);
    ASSERT_EQ(log.size(), 6u);
    // While Alt is held, keys come as system keys with the context bit set.
    const std::tuple<UINT, WPARAM> expected[] = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'K'}, {WM_SYSKEYUP, 'K'}};
    // The offset of 2 skips the click, so i = 1 checks log[3], the press of K.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(log[2 + i].message, std::get<0>(expected[i])) << i;
        EXPECT_EQ(log[2 + i].wparam, std::get<1>(expected[i])) << i;
        EXPECT_NE(log[2 + i].lparam & (1LL << 29), 0) << "context bit " << i;
    }
    // Only the key of Alt's own release is checked, not which message brought it.
    EXPECT_EQ(log[5].wparam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
}

} // namespace
