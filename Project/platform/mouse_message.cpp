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
#include <optional>

#include "Project/platform/precise_wait.h"

namespace platform {
namespace {

// How long a wait sleeps between two looks at its window, in milliseconds: from 1 at first to 100 after a
// second, a tenth of the time waited so far. The answer itself wakes the wait at once; the looks bound
// how late the wait sees a control that waits for the button (which begins its loop as it takes the
// press, and whose loop may repeat its step or begin a drag soon after), another window clicked, and a
// window that was destroyed or began to hang.
DWORD look_period_ms(std::int64_t waited_ticks) noexcept {
    const std::int64_t waited_ms = waited_ticks * 1000 / performance_frequency();
    return static_cast<DWORD>(std::clamp<std::int64_t>(waited_ms / 10, 1, 100));
}

// How long a send looks for its answer without sleeping, in seconds. A window that handles a click at
// once answers within a few hundred microseconds; under Wine, waking a sleeping thread for the answer
// costs about a tenth of that again, a tenth of the clicks a tight run can send. A window that takes
// longer is waited for asleep.
constexpr double answer_spin_seconds = 0.001;

// The sender of this thread: the callbacks run on the thread that sent, inside its message waits.
thread_local mouse_sender* callback_owner = nullptr;

void CALLBACK on_answer(HWND, UINT, ULONG_PTR sequence, LRESULT) noexcept {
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
// answer comes as a sent message does (QS_SENDMESSAGE). The timer, not the wait's own timeout, which on
// Windows goes by the system's tick.
void wait_for_messages(waitable_timer& timer, DWORD milliseconds) noexcept {
    if (timer.sleep_or_sent_message(static_cast<std::int64_t>(milliseconds) * 10'000) ==
        waitable_timer::wake::failed)
        MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_SENDMESSAGE, 0);
}

bool real_button_down() noexcept {
    // The physical buttons, whichever of them is the logical left.
    for (int key : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (GetAsyncKeyState(key) < 0) return true;
    return false;
}

// The window that holds the mouse capture while window's thread waits for the button to come up inside
// the press window was given, or nullptr: window itself or one of its children. A menu holds it too,
// but in menu mode; a move or size loop is flagged as well; a message box or a dialog holds none. With
// a real button down the capture may be the user's own drag, which only the user ends. Another window
// of the thread that holds it is the user's too: a button of that program that the user has just
// clicked holds it until it has taken the real release, which may come after the real button is up,
// and a release given to it would end the user's click where it does not count.
HWND capture_waiting_for_button(HWND window) noexcept {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (thread == 0) return nullptr;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info) || info.hwndCapture == nullptr) return nullptr;
    constexpr DWORD other_loops = GUI_INMENUMODE | GUI_INMOVESIZE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;
    if ((info.flags & other_loops) != 0) return nullptr;
    if (info.hwndCapture != window && !IsChild(window, info.hwndCapture)) return nullptr;
    if (real_button_down()) return nullptr;
    return info.hwndCapture;
}

struct message_codes {
    UINT code;
    WPARAM flags;
};

message_codes codes(mouse_button button, button_action action) noexcept {
    const bool left = button == mouse_button::left;
    const bool press = action == button_action::press;
    const UINT code =
        left ? (press ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (press ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    return {code, static_cast<WPARAM>(left ? MK_LBUTTON : MK_RBUTTON)};
}

} // namespace

mouse_sender::mouse_sender(still_clicked is_still_clicked) noexcept : is_still_clicked_(is_still_clicked) {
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

bool mouse_sender::pending(HWND window) const noexcept {
    return std::any_of(messages_.begin(), messages_.end(),
                       [&](const message& m) { return m.window == window; });
}

void mouse_sender::release_if_waiting_for_button(message& m) noexcept {
    if (m.action != button_action::press || m.released || m.answered) return;
    const HWND capture = capture_waiting_for_button(m.window);
    // Seen twice, a look apart, with the press still unanswered: a control that takes the capture as it
    // is pressed and only then returns (a combo box that drops its list down, a slider) has returned by
    // the second look and gets its release sent, as any window does; a loop is still there.
    m.waiting_looks = capture == nullptr ? 0 : m.waiting_looks + 1;
    if (m.waiting_looks < 2) return;
    // Where the press was, in the capture's own coordinates, as the hardware gives a captured release.
    POINT at{static_cast<short>(m.position & 0xFFFFu), static_cast<short>(m.position >> 16)};
    MapWindowPoints(m.window, capture, &at, 1);
    const message_codes release = codes(m.button, button_action::release);
    // Posted: the control's loop takes it from the queue, as it takes the real one. A sent one it never
    // sees, and a second one after it would click again.
    m.released = PostMessageW(capture, release.code, release.flags, MAKELPARAM(at.x, at.y)) != FALSE;
}

send_result mouse_sender::send(HWND window, mouse_button button, button_action action,
                               std::uint32_t position) {
    const message_codes sent = codes(button, action);
    const auto lparam = static_cast<LPARAM>(position);

    const std::uint64_t sequence = next_sequence_++;
    // Recorded before the send: a window of this very thread would answer inside the call.
    messages_.push_back(message{sequence, window, button, action, position, false, false, 0});
    if (!SendMessageCallbackW(window, sent.code, sent.flags, lparam, on_answer,
                              static_cast<ULONG_PTR>(sequence))) {
        forget(sequence);
        return send_result::gone;
    }
    // What became of it, once it has been handled.
    const auto finished = [&]() -> std::optional<send_result> {
        take_messages();
        const message* m = find(sequence);
        if (m != nullptr && !m->answered) return std::nullopt;
        const bool released = m != nullptr && m->released;
        forget(sequence);
        return released ? send_result::released : send_result::handled;
    };
    const std::int64_t start = performance_counter();
    const std::int64_t spin_end =
        start + static_cast<std::int64_t>(answer_spin_seconds * performance_frequency());
    do {
        if (const auto result = finished()) {
            ++answered_awake_;
            return *result;
        }
    } while (performance_counter() < spin_end);
    for (;;) {
        // The answer wakes the wait: the window and its thread are looked at only while none has come.
        wait_for_messages(timer_, look_period_ms(performance_counter() - start));
        ++sleeping_waits_;
        if (const auto result = finished()) return *result;
        if (!IsWindow(window)) {
            forget(sequence);
            return send_result::gone;
        }
        if (message* m = find(sequence)) release_if_waiting_for_button(*m);
        // The system's own judgement: a thread that has taken no message for about 5 seconds. A
        // handler that runs a loop of its own (a dialog, a menu, a drag) keeps taking messages and is
        // not hung, however long it lasts.
        if (IsHungAppWindow(window)) return send_result::hung;
        if (is_still_clicked_ != nullptr && !is_still_clicked_(window)) return send_result::left;
    }
}

void mouse_sender::settle() {
    if (messages_.empty()) return;
    take_messages();
    // The windows themselves are looked at only now and then: a tight run settles before every pair.
    const std::int64_t now = performance_counter();
    const bool look = now >= next_look_;
    if (look) {
        next_look_ = now + performance_frequency() / 100; // 10 ms
        for (message& m : messages_)
            release_if_waiting_for_button(m);
    }
    // Collected first: sending a release adds to the list.
    std::vector<message> answered;
    for (const message& m : messages_)
        if (m.answered) answered.push_back(m);
    std::erase_if(messages_,
                  [look](const message& m) { return m.answered || (look && !IsWindow(m.window)); });
    for (const message& m : answered)
        if (m.action == button_action::press && !m.released)
            send(m.window, m.button, button_action::release, m.position);
}

} // namespace platform
