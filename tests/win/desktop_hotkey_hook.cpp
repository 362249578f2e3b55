// The global keyboard hook with real injected keys: names, releases only, the wait for one key's
// release, and the renewal of a removed hook.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "Project/platform/keyboard_hook.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

// What the test's release handler saw. The handler runs on the hook's thread.
struct Releases {
    std::atomic<int> count{0};
    std::array<wchar_t, 64> last{};
    std::atomic<std::size_t> last_size{0};
};
Releases releases;

void record_release(std::wstring_view name) noexcept {
    const std::size_t n = name.size() < releases.last.size() ? name.size() : releases.last.size();
    for (std::size_t i = 0; i < n; ++i)
        releases.last[i] = name[i];
    releases.last_size.store(n, std::memory_order_relaxed);
    releases.count.fetch_add(1, std::memory_order_release);
}

std::wstring last_release() {
    return std::wstring(releases.last.data(), releases.last_size.load());
}

void send_key(WORD vk, WORD scan, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = scan;
    input.ki.dwFlags = flags;
    ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

// Waits until the hook has seen n more events than before.
bool hook_saw(std::uint64_t before, std::uint64_t n) {
    return support::wait_until([&] { return platform::keyboard_hook_event_count() >= before + n; }, 5000ms);
}

class KeyboardHook : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::install_keyboard_hook());
        platform::set_key_release_handler(&record_release);
    }
    void TearDown() override { platform::set_key_release_handler(nullptr); }
};

TEST_F(KeyboardHook, InstallsOnceAndSaysSoAgain) {
    EXPECT_TRUE(platform::install_keyboard_hook());
}

struct NamedKey {
    WORD vk;
    const wchar_t* name;
};

// A key reaches the hook with its scan code from a keyboard, and with scan code 0 when a program
// injects the virtual key alone: both must give the same name, the one the key capture shows.
TEST_F(KeyboardHook, ReleasesAreNamedAlikeWithAndWithoutScanCode) {
    const NamedKey keys[] = {{'X', L"X"},
                             {'7', L"7"},
                             {VK_F2, L"F2"},
                             {VK_F12, L"F12"},
                             {VK_SPACE, L"SPACE"},
                             {VK_RETURN, L"ENTER"},
                             {VK_LEFT, L"LEFT"},
                             {VK_DELETE, L"DELETE"},
                             {VK_NUMPAD5, L"NUMPAD5"},
                             {VK_RCONTROL, L"CTRL_R"},
                             {VK_LSHIFT, L"SHIFT_L"},
                             {VK_OEM_1, L"SEMICOLON"}};
    for (const NamedKey& key : keys) {
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << key.vk);
        const WORD scan = static_cast<WORD>(MapVirtualKeyW(key.vk, MAPVK_VK_TO_VSC));
        for (const WORD given_scan : {scan, WORD{0}}) {
            const int before = releases.count.load();
            // With the scan code, a key of the extended block says so, as a keyboard does.
            const DWORD extended =
                given_scan != 0 && support::is_extended_key(key.vk) ? KEYEVENTF_EXTENDEDKEY : 0;
            send_key(key.vk, given_scan, KEYEVENTF_KEYUP | extended);
            ASSERT_TRUE(support::wait_until([&] { return releases.count.load() > before; }, 5000ms));
            EXPECT_EQ(last_release(), key.name) << "scan " << given_scan;
        }
        EXPECT_EQ(platform::key_event_name(key.vk, 0, false), key.name);
    }
}

// A key without a name is still a release: it withdraws a pending hotkey request like any other key.
TEST_F(KeyboardHook, AReleaseOfAKeyWithoutANameComesWithAnEmptyName) {
    constexpr WORD unassigned = 0xE8; // no key, no name
    ASSERT_TRUE(platform::key_event_name(unassigned, 0, false).empty());
    const int before = releases.count.load();
    send_key('X', 0, KEYEVENTF_KEYUP);
    ASSERT_TRUE(support::wait_until([&] { return releases.count.load() > before; }, 5000ms));
    ASSERT_EQ(last_release(), L"X");
    send_key(unassigned, 0, KEYEVENTF_KEYUP);
    ASSERT_TRUE(support::wait_until([&] { return releases.count.load() > before + 1; }, 5000ms));
    EXPECT_EQ(last_release(), L"");
}

TEST_F(KeyboardHook, PressesAreNoReleases) {
    const int before = releases.count.load();
    const std::uint64_t events = platform::keyboard_hook_event_count();
    // Three presses, as a held key repeats, then the release.
    for (int i = 0; i < 3; ++i)
        support::key_down('X');
    ASSERT_TRUE(hook_saw(events, 3));
    EXPECT_EQ(releases.count.load(), before);
    support::key_up('X');
    ASSERT_TRUE(hook_saw(events, 4));
    EXPECT_EQ(releases.count.load(), before + 1);
    EXPECT_EQ(last_release(), L"X");
}

struct HeldKey {
    const char* what;
    WORD pressed;     // the key the finger holds, as SendInput names it
    WORD message_key; // the key as the window's key-down message names it
    WORD scan;        // and its scan code
    bool extended;
};

void PrintTo(const HeldKey& key, std::ostream* out) {
    *out << key.what;
}

class ReleaseWait : public KeyboardHook, public ::testing::WithParamInterface<HeldKey> {};

// The wait for one key's release: the key's own release ends it, its repeated presses and other
// keys do not. A window sees one virtual key for both Ctrl keys and both Shift keys: the side is in
// the extended flag (Ctrl) and in the scan code (Shift), and the wait must follow that side.
TEST_P(ReleaseWait, DoesNotReturnWhileTheKeyIsHeldAndReturnsOnItsRelease) {
    const HeldKey& key = GetParam();
    support::key_down(key.pressed);
    std::atomic<platform::key_release> got{platform::key_release::limit_passed};
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        got = platform::wait_key_release(key.message_key, key.scan, key.extended, 10000ms);
        returned = true;
    });
    ASSERT_TRUE(
        support::wait_until([&] { return platform::key_event_awaited() || returned.load(); }, 5000ms));
    if (returned.load()) {
        waiter.join();
        support::key_up(key.pressed);
        FAIL() << "the wait took the held key for one that is up";
    }
    const std::uint64_t events = platform::keyboard_hook_event_count();
    support::key_down(key.pressed); // a repeat
    support::tap('Q');              // another key, pressed and released
    ASSERT_TRUE(hook_saw(events, 3));
    // Long enough for the wait's own look at the key's state (every 20 ms) to have run.
    support::wait_until([&] { return returned.load(); }, 100ms);
    EXPECT_FALSE(returned.load()) << "the wait returned while the key was held";
    support::key_up(key.pressed);
    support::must_return(std::string("wait_key_release after the release of ") + key.what, 5000ms,
                         [&] { waiter.join(); });
    EXPECT_EQ(got.load(), platform::key_release::passed);
    EXPECT_FALSE(platform::key_event_awaited());
}

INSTANTIATE_TEST_SUITE_P(Keys, ReleaseWait,
                         testing::Values(HeldKey{"F3", VK_F3, VK_F3, 0x3D, false},
                                         HeldKey{"RightCtrl", VK_RCONTROL, VK_CONTROL, 0x1D, true},
                                         HeldKey{"RightShift", VK_RSHIFT, VK_SHIFT, 0x36, false}),
                         [](const testing::TestParamInfo<HeldKey>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(KeyboardHook, TheWaitForAKeyNotHeldEndsAtOnce) {
    const std::uint64_t events = platform::keyboard_hook_event_count();
    support::tap(VK_F3); // its release passes before the wait
    ASSERT_TRUE(hook_saw(events, 2));
    EXPECT_EQ(support::must_return("wait_key_release for F3, not held", 2000ms,
                                   [] { return platform::wait_key_release(VK_F3, 0, false, 10000ms); }),
              platform::key_release::not_held);
    // The left and right keys of a pair, as a window's key-down message names them.
    EXPECT_EQ(support::must_return("wait_key_release for right Shift, not held", 2000ms,
                                   [] { return platform::wait_key_release(VK_SHIFT, 0x36, false, 10000ms); }),
              platform::key_release::not_held);
}

TEST_F(KeyboardHook, TheWaitForAHeldKeyEndsAtItsLimit) {
    support::key_down(VK_F4);
    EXPECT_EQ(support::must_return("wait_key_release for F4, held past its 100 ms limit", 5000ms,
                                   [] { return platform::wait_key_release(VK_F4, 0, false, 100ms); }),
              platform::key_release::limit_passed);
    support::key_up(VK_F4);
}

// Windows removes a hook that answered too late and says nothing; the renewal puts a new one in its
// place within about a second, and counts the loss.
TEST_F(KeyboardHook, AHookRemovedBehindItsBackComesBack) {
    const std::uint64_t lost = platform::keyboard_hook_losses();
    platform::remove_keyboard_hook();
    // The releases that reach no hook until the renewal are lost; the key is tapped again until one
    // comes through.
    const int before = releases.count.load();
    auto next_tap = std::chrono::steady_clock::now();
    EXPECT_TRUE(support::wait_until(
        [&] {
            if (releases.count.load() > before) return true;
            if (std::chrono::steady_clock::now() >= next_tap) {
                support::tap('Q');
                next_tap += 100ms;
            }
            return false;
        },
        5000ms))
        << "no release reached the hook after it was removed";
    EXPECT_EQ(last_release(), L"Q");
    EXPECT_EQ(platform::keyboard_hook_losses(), lost + 1);
}

} // namespace
