// Sending the click messages. SendMessageCallbackW, not SendMessageW or SendMessageTimeoutW: the
// sender must be able to stop waiting for a window that hangs, and SendMessageTimeoutW, when it stops,
// withdraws a message still in the queue but lets one already taken run on and reports it as not
// handled, so the sender cannot tell whether the window saw the press. A callback send is never
// withdrawn and says exactly when the window's procedure returned, however long that takes.
//
// The system delivers the callback to the sending thread only while that thread takes messages, so
// every wait here is a message wait: PeekMessageW runs the callback, and MsgWaitForMultipleObjectsEx
// sleeps until an answer is queued.
#include "Project/platform/mouse_message.h"

#include <windows.h>

#include <algorithm>

#include "Project/platform/precise_wait.h"

namespace platform {
namespace {

// How often a wait looks whether its window still exists and still takes messages. The answer itself
// wakes the wait at once; this bounds only how late a window that was destroyed, or began to hang, is
// noticed.
constexpr DWORD check_period_ms = 100;

// How long a send looks for its answer without sleeping, in seconds. A window that handles a click at
// once answers within a few hundred microseconds; under Wine, waking a sleeping thread for the answer
// costs about a tenth of that again, a tenth of the clicks a tight run can send. A window that takes
// longer is waited for asleep.
constexpr double answer_spin_seconds = 0.001;

// The sender of this thread: the callbacks run on the thread that sent, inside its message waits.
thread_local mouse_sender* callback_owner = nullptr;

void CALLBACK on_answer(HWND, UINT, ULONG_PTR sequence, LRESULT) {
    // Pointers are never handed to the system: an answer that arrives after its sender has gone finds
    // no owner, and one to a message already forgotten finds no record.
    if (callback_owner != nullptr) callback_owner->note_answer(sequence);
}

// Runs every callback that has arrived. Only sent messages and their answers come to this thread: it
// owns no window, so nothing is posted to it.
void take_messages() noexcept {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Returns when an answer has arrived since the last look at the queue, or after milliseconds. An
// answer comes as a sent message does (QS_SENDMESSAGE).
void wait_for_messages(DWORD milliseconds) noexcept {
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_SENDMESSAGE, 0);
}

} // namespace

mouse_sender::mouse_sender() noexcept {
    callback_owner = this;
}

mouse_sender::~mouse_sender() {
    if (callback_owner == this) callback_owner = nullptr;
}

void mouse_sender::note_answer(std::uint64_t sequence) noexcept {
    if (message* m = find(sequence)) m->answered = true;
}

mouse_sender::message* mouse_sender::find(std::uint64_t sequence) noexcept {
    const auto it = std::find_if(messages_.begin(), messages_.end(),
                                 [&](const message& m) { return m.sequence == sequence; });
    return it == messages_.end() ? nullptr : &*it;
}

void mouse_sender::forget(std::uint64_t sequence) noexcept {
    std::erase_if(messages_, [&](const message& m) { return m.sequence == sequence; });
}

bool mouse_sender::pending(window_handle window) const noexcept {
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](const message& m) { return m.window == window; });
}

send_result mouse_sender::send(window_handle window, mouse_button button, button_action action,
                               const std::atomic<window_handle>* clicked) {
    const bool left = button == mouse_button::left;
    const bool press = action == button_action::press;
    const UINT code =
        left ? (press ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (press ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    const WPARAM flags = left ? MK_LBUTTON : MK_RBUTTON;
    const LPARAM position = MAKELPARAM(0, 0);
    const HWND hwnd = reinterpret_cast<HWND>(window);

    const std::uint64_t sequence = next_sequence_++;
    // Recorded before the send: a window of this very thread would answer inside the call.
    messages_.push_back(message{sequence, window, button, action, false});
    if (!SendMessageCallbackW(hwnd, code, flags, position, on_answer, static_cast<ULONG_PTR>(sequence))) {
        forget(sequence);
        return send_result::gone;
    }
    const auto answered = [&] {
        const message* m = find(sequence);
        return m == nullptr || m->answered;
    };
    const std::int64_t spin_end =
        performance_counter() + static_cast<std::int64_t>(answer_spin_seconds * performance_frequency());
    do {
        take_messages();
        if (answered()) {
            forget(sequence);
            return send_result::handled;
        }
    } while (performance_counter() < spin_end);
    for (;;) {
        // The answer wakes the wait: the window and its thread are looked at only while none has come.
        wait_for_messages(check_period_ms);
        take_messages();
        if (answered()) {
            forget(sequence);
            return send_result::handled;
        }
        if (!IsWindow(hwnd)) {
            forget(sequence);
            return send_result::gone;
        }
        // The system's own judgement: a thread that has taken no message for about 5 seconds. A
        // handler that runs a loop of its own (a dialog, a menu, a drag) keeps taking messages and is
        // not hung, however long it lasts.
        if (IsHungAppWindow(hwnd)) return send_result::hung;
        if (clicked != nullptr && clicked->load() != window) return send_result::left;
    }
}

void mouse_sender::settle() {
    if (messages_.empty()) return;
    take_messages();
    // Collected first: sending a release adds to the list.
    std::vector<message> answered;
    for (const message& m : messages_)
        if (m.answered) answered.push_back(m);
    std::erase_if(messages_,
                  [](const message& m) { return m.answered || !IsWindow(reinterpret_cast<HWND>(m.window)); });
    for (const message& m : answered)
        if (m.action == button_action::press) send(m.window, m.button, button_action::release);
}

void mouse_sender::wait_for_answers(unsigned long milliseconds) {
    wait_for_messages(static_cast<DWORD>(milliseconds));
    settle();
}

} // namespace platform
