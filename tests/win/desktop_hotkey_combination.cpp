// Hotkeys with modifiers, with real keys through SendInput: what the hotkey field captures when keys
// are pressed in it with Ctrl, Alt or Shift held, and which releases raise the hotkey request for
// each kind of hotkey.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/module/background_click_group.h"
#include "tests/win/support/support.h"
#include "tests/win/test_hotkey_panel.h"

namespace {

using namespace std::chrono_literals;

bool hook_saw(std::uint64_t before, std::uint64_t n) {
    return support::wait_until([&] { return platform::keyboard_hook_event_count() >= before + n; }, 5000ms);
}

// Modifiers held down, then the key pressed and released, then the modifiers released in the
// opposite order: as a user's hand makes a combination.
struct Chord {
    std::vector<WORD> held;
    WORD key;
};

std::string shown(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class Combination : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(method::start_hotkey_watch()); }
    void TearDown() override {
        // No key stays down for the tests after.
        for (WORD vk : {VK_LCONTROL, VK_RCONTROL, VK_LSHIFT, VK_RSHIFT, VK_LMENU, VK_RMENU})
            if (GetAsyncKeyState(vk) < 0) support::key_up(vk);
    }

    hotkey_test::Panel panel{hotkey_test::Panel::Shown::yes};
};

TEST_F(Combination, TheFieldCapturesAKeyWithTheModifiersHeldAndAModifierAloneByItsOwnName) {
    panel.give_target(panel.window->handle());
    ASSERT_TRUE(support::bring_to_front(panel.window->handle()));
    const struct {
        Chord chord;
        const wchar_t* captured;
    } cases[] = {
        {{{}, VK_F6}, L"F6"},
        {{{VK_LCONTROL}, VK_F6}, L"CTRL+F6"},
        {{{VK_LCONTROL, VK_LSHIFT}, 'S'}, L"CTRL+SHIFT+S"},
        // Held in another order, and with the other side: the same name.
        {{{VK_RSHIFT, VK_RCONTROL}, 'S'}, L"CTRL+SHIFT+S"},
        {{{VK_LMENU}, VK_F6}, L"ALT+F6"},
        {{{VK_LCONTROL, VK_LMENU, VK_LSHIFT}, VK_F9}, L"CTRL+ALT+SHIFT+F9"},
        // A modifier pressed and released alone.
        {{{}, VK_LCONTROL}, L"CTRL_L"},
        {{{}, VK_RSHIFT}, L"SHIFT_R"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.captured));
        panel.field().focus();
        ASSERT_TRUE(support::wait_until([&] { return GetFocus() == panel.field().handle(); }, 5000ms));
        std::atomic<bool> done{false};
        std::thread hand([&] {
            for (WORD vk : c.chord.held)
                support::key_down(vk);
            support::key_down(c.chord.key);
            // The capture waits for the key's release once the field has seen a press.
            support::wait_until([] { return platform::key_event_awaited(); }, 5000ms);
            support::key_up(c.chord.key);
            for (auto it = c.chord.held.rbegin(); it != c.chord.held.rend(); ++it)
                support::key_up(*it);
            done = true;
        });
        // The capture ends by moving the focus away from the field.
        const bool ended = support::wait_until(
            [&] {
                return done.load() && !platform::key_event_awaited() && GetFocus() != panel.field().handle();
            },
            5000ms);
        hand.join();
        ASSERT_TRUE(ended) << "the capture did not end";
        EXPECT_EQ(panel.field().text(), c.captured) << "the field shows " << shown(panel.field().text());
        // The field's settle after a capture is dropped, so that the next press starts one of its own.
        module::end_key_capture();
    }
}

TEST_F(Combination, ACombinationTogglesOnlyWithExactlyItsModifiersHeldAndAPlainKeyByItsNameAlone) {
    support::ClickTarget focused;
    ASSERT_TRUE(support::bring_to_front(focused.hwnd()));
    const struct {
        const wchar_t* hotkey;
        Chord chord;
        bool toggles;
    } cases[] = {
        {L"F6", {{}, VK_F6}, true},
        {L"F6", {{VK_LCONTROL}, VK_F6}, true},
        {L"F6", {{VK_LSHIFT}, VK_F6}, true},
        {L"CTRL+F6", {{VK_LCONTROL}, VK_F6}, true},
        {L"CTRL+F6", {{VK_RCONTROL}, VK_F6}, true},
        {L"CTRL+F6", {{}, VK_F6}, false},
        {L"CTRL+F6", {{VK_LCONTROL, VK_LMENU}, VK_F6}, false},
        {L"CTRL+F6", {{VK_LSHIFT}, VK_F6}, false},
        {L"CTRL+F6", {{VK_LCONTROL}, VK_F7}, false},
        {L"CTRL+SHIFT+S", {{VK_LCONTROL, VK_LSHIFT}, 'S'}, true},
        {L"CTRL+SHIFT+S", {{VK_RSHIFT, VK_LCONTROL}, 'S'}, true},
        {L"CTRL+SHIFT+S", {{VK_LCONTROL}, 'S'}, false},
        {L"CTRL+SHIFT+S", {{VK_LSHIFT}, 'S'}, false},
        {L"CTRL_L", {{}, VK_LCONTROL}, true},
        {L"CTRL_L", {{VK_LSHIFT}, VK_LCONTROL}, true},
        {L"CTRL_L", {{}, VK_RCONTROL}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hotkey " << shown(c.hotkey) << ", case " << (&c - cases));
        method::put_hotkey_in_force(c.hotkey);
        Store::on_release_callback_flag = false;
        for (WORD vk : c.chord.held)
            support::key_down(vk);
        support::key_down(c.chord.key);
        std::uint64_t before = platform::keyboard_hook_event_count();
        support::key_up(c.chord.key);
        ASSERT_TRUE(hook_saw(before, 1));
        // What the key's own release decided, before the modifiers' releases decide anew.
        EXPECT_EQ(Store::on_release_callback_flag.load(), c.toggles);
        before = platform::keyboard_hook_event_count();
        for (auto it = c.chord.held.rbegin(); it != c.chord.held.rend(); ++it)
            support::key_up(*it);
        ASSERT_TRUE(hook_saw(before, c.chord.held.size()));
    }
}

TEST_F(Combination, ACapturedCombinationStartsAndStopsClickingAndItsKeyAloneDoesNot) {
    panel.give_target(panel.window->handle());
    // As a capture leaves it: the field's text, which the watcher's cycle puts in force.
    panel.var_hotkey().set(L"CTRL+F6");
    ASSERT_TRUE(method::hotkey_poll_cycle());
    ASSERT_EQ(*method::hotkey_in_force(), L"CTRL+F6");
    support::ClickTarget focused;
    ASSERT_TRUE(support::bring_to_front(focused.hwnd()));
    const auto release = [](std::vector<WORD> held, WORD key) {
        for (WORD vk : held)
            support::key_down(vk);
        support::key_down(key);
        const std::uint64_t before = platform::keyboard_hook_event_count();
        support::key_up(key);
        ASSERT_TRUE(hook_saw(before, 1));
        // The watcher's cycle comes before the modifiers' releases, as a cycle 10 ms after the key's
        // release does for a hand that lets go of the modifiers after the key.
        ASSERT_TRUE(method::hotkey_poll_cycle());
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            support::key_up(*it);
    };
    release({}, VK_F6);
    EXPECT_FALSE(Store::flag.load());
    release({VK_LCONTROL}, VK_F6);
    EXPECT_TRUE(Store::flag.load());
    release({VK_LCONTROL, VK_LMENU}, VK_F6);
    EXPECT_TRUE(Store::flag.load());
    release({VK_RCONTROL}, VK_F6);
    EXPECT_FALSE(Store::flag.load());
}

} // namespace
