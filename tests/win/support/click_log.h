// The layout of the click log: a named shared memory block that click_target.exe writes and tests read.
// Plain fixed-size types only, so both sides agree on every byte; no Windows header needed.
#pragma once
#include <atomic>
#include <cstdint>

namespace support {

// Which window of the click target received a message.
enum class ClickWindow : std::uint32_t { top = 0, child = 1, push_button = 2 };

struct ClickEntry {
    std::uint32_t message; // WM_LBUTTONDOWN, WM_KEYUP, ...
    ClickWindow window;
    std::uint64_t wparam;
    std::int64_t lparam;
    std::int64_t qpc; // QueryPerformanceCounter when the window procedure saw the message
};

struct ClickLogHeader {
    static constexpr std::uint32_t magic_value = 0x4B434C47; // "KCLG"
    std::uint32_t magic;
    std::uint32_t capacity;
    std::int64_t qpc_frequency;
    // Entries [0, count) are complete: the writer fills an entry first and then publishes it with a
    // release store, so a reader that loads count with acquire never sees half an entry.
    std::atomic<std::uint32_t> count;
    // Messages that arrived after the log was full.
    std::atomic<std::uint32_t> dropped;
    // WM_MOUSEMOVE messages taken from the queue, by any window of the target; not logged as entries.
    std::atomic<std::uint32_t> moves;
    // The screen point of the last of them (its MSG.pt), as click_log_point packs it; written before
    // moves is raised.
    std::atomic<std::uint32_t> last_move;
};

// Logged in place of a message when a nested message loop that a press opened has returned.
inline constexpr std::uint32_t click_log_loop_end = 0x8001; // WM_APP + 1, no message of the system

inline constexpr std::uint32_t click_log_capacity = 65536;
inline constexpr std::uint64_t click_log_bytes =
    sizeof(ClickLogHeader) + sizeof(ClickEntry) * click_log_capacity;

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the count is shared between processes");
static_assert(sizeof(ClickEntry) == 32);
static_assert(sizeof(ClickLogHeader) % alignof(ClickEntry) == 0);

// A screen point in 32 bits: x in the low half, y in the high half, each as a 16-bit two's complement.
inline constexpr std::uint32_t click_log_point(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) & 0xFFFFu) | ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16);
}

inline ClickEntry* click_log_entries(ClickLogHeader* header) {
    return reinterpret_cast<ClickEntry*>(header + 1);
}
inline const ClickEntry* click_log_entries(const ClickLogHeader* header) {
    return reinterpret_cast<const ClickEntry*>(header + 1);
}

} // namespace support
