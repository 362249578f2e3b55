// The global keyboard hook with real injected keys: names, releases only, the wait for the next event.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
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

TEST_F(KeyboardHook, WaitReturnsTheNextEventAfterTheCallOnly) {
    // An event before the wait is not the next one.
    const std::uint64_t events = platform::keyboard_hook_event_count();
    support::tap('Q');
    ASSERT_TRUE(hook_saw(events, 2));
    EXPECT_FALSE(platform::wait_next_key_event(50ms).has_value());
    EXPECT_FALSE(platform::key_event_awaited());

    // A press ends the wait as well as a release does.
    std::optional<std::wstring> got;
    std::thread waiter([&] { got = platform::wait_next_key_event(10000ms); });
    ASSERT_TRUE(support::wait_until([] { return platform::key_event_awaited(); }, 5000ms));
    support::key_down(VK_F3);
    waiter.join();
    support::key_up(VK_F3);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, L"F3");
    EXPECT_FALSE(platform::key_event_awaited());
}

} // namespace
