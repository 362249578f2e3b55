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

#include <commctrl.h>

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
// A press is looked at awake for longer: a control that answers it with a loop waiting for the button
// takes every move of the real mouse meanwhile, and one out of a small rectangle begins a drag; its
// release must reach its queue before any. Such a control takes the capture within a millisecond or two
// of the press; one that takes longer to begin its loop is seen by the looks of the wait.
constexpr double press_spin_seconds = 0.005;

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

// What a look at a thread finds: the window that holds its mouse capture, and whether it is in a menu
// or a move or size loop.
struct thread_state {
    HWND capture = nullptr;
    bool menu = false;
    bool move_or_size = false;
};

thread_state state_of_thread(DWORD thread) noexcept {
    if (thread == 0) return {};
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info)) return {};
    constexpr DWORD menus = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;
    return {info.hwndCapture, (info.flags & menus) != 0, (info.flags & GUI_INMOVESIZE) != 0};
}

// The window that holds the mouse capture while window's thread may wait for the button to come up
// inside the press window was given, or nullptr: window itself or one of its children. A menu holds it
// too, but in menu mode; a move or size loop is flagged as well; a message box or a dialog holds none.
// With a real button down the capture may be the user's own drag, which only the user ends. Another
// window of the thread that holds it is the user's too: a button of that program that the user has just
// clicked holds it until it has taken the real release, which may come after the real button is up,
// and a release given to it would end the user's click where it does not count.
HWND capture_waiting_for_button(HWND window, DWORD thread) noexcept {
    const thread_state state = state_of_thread(thread);
    if (state.capture == nullptr || state.menu || state.move_or_size) return nullptr;
    if (state.capture != window && !IsChild(window, state.capture)) return nullptr;
    if (real_mouse_button_down()) return nullptr;
    return state.capture;
}

// The system's list and tree views answer a right press, and many a left one, with a loop that waits for
// the button (comctl32's TrackMouse); a press handler that does some work first (a tree view takes the
// focus and draws) lets moves of the real mouse queue up before its loop begins, and the loop takes the
// first of them for a drag unless a release is queued already: posted messages come before moves.
bool class_waits_for_button(HWND window) noexcept {
    wchar_t name[32] = {};
    if (GetClassNameW(window, name, 32) == 0) return false;
    return lstrcmpiW(name, WC_LISTVIEWW) == 0 || lstrcmpiW(name, WC_TREEVIEWW) == 0;
}

std::atomic<send_refusal> refusal_for_tests{nullptr};

BOOL send_with_callback(HWND window, UINT code, WPARAM wparam, LPARAM lparam, ULONG_PTR sequence) noexcept {
    if (const send_refusal refuse = refusal_for_tests.load()) {
        if (const std::uint32_t error = refuse(window, code); error != 0) {
            SetLastError(error);
            return FALSE;
        }
    }
    return SendMessageCallbackW(window, code, wparam, lparam, on_answer, sequence);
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
    if (message* m = find(sequence)) {
        m->answered = true;
        return;
    }
    // The answer of a probe: if its press is still unanswered, the press's handling takes messages.
    const auto probed = std::find_if(messages_.begin(), messages_.end(),
                                     [&](const message& m) { return m.probe == sequence; });
    if (probed == messages_.end() || probed->answered) return;
    probed->takes_messages = true;
    // At once: every moment the control's loop waits, a move of the real mouse may reach it first.
    release_if_waiting_for_button(*probed);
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
    if (m.action != button_action::press || m.released || m.answered || m.capture_before) return;
    const HWND capture = capture_waiting_for_button(m.window, m.thread);
    if (capture == nullptr) return;
    if (!m.takes_messages) {
        // A control that works a while with the capture and returns looks the same as one that waits
        // in a loop, however often it is looked at; only a loop answers a message sent meanwhile. The
        // press's own answer comes first from a window that takes no message inside it.
        if (m.probe == 0) {
            const std::uint64_t probe = next_sequence_++;
            if (send_with_callback(m.window, WM_NULL, 0, 0, static_cast<ULONG_PTR>(probe))) m.probe = probe;
        }
        return;
    }
    // Where the press was, in the capture's own coordinates, as the hardware gives a captured release.
    POINT at{static_cast<short>(m.position & 0xFFFFu), static_cast<short>(m.position >> 16)};
    MapWindowPoints(m.window, capture, &at, 1);
    const message_codes release = codes(m.button, button_action::release);
    // Posted: the control's loop takes it from the queue, as it takes the real one, and before any move
    // of the mouse, which the system queues behind posted messages. A sent one it never sees, and a
    // second one after it would click again.
    m.released = PostMessageW(capture, release.code, release.flags, MAKELPARAM(at.x, at.y)) != FALSE;
}

void mouse_sender::look_at(HWND window) noexcept {
    // The window clicked last is kept: a run clicks one window again and again, and every question to
    // the system about another thread's window is a call that the target's own messages wait behind.
    if (window == looked_at_) return;
    looked_at_ = window;
    looked_at_thread_ = GetWindowThreadProcessId(window, nullptr);
    class_waits_ = class_waits_for_button(window);
}

bool mouse_sender::known_to_wait_for_button(HWND window, mouse_button button) noexcept {
    // The class of the window clicked last is kept: a run clicks one window again and again.
    look_at(window);
    if (class_waits_) return true;
    return std::any_of(waits_for_button_.begin(), waits_for_button_.end(),
                       [&](const auto& known) { return known.first == window && known.second == button; });
}

void mouse_sender::learn_waits_for_button(HWND window, mouse_button button) {
    if (known_to_wait_for_button(window, button)) return;
    // The last few only: a run clicks one window at a time, and handles are reused once windows go.
    constexpr std::size_t kept = 16;
    if (waits_for_button_.size() == kept) waits_for_button_.erase(waits_for_button_.begin());
    waits_for_button_.emplace_back(window, button);
}

void mouse_sender::watch_menu(message& m) noexcept {
    if (!m.menu_before && !m.menu_opened && state_of_thread(m.thread).menu) m.menu_opened = true;
}

send_result mouse_sender::send(HWND window, mouse_button button, button_action action,
                               std::uint32_t position) {
    const message_codes sent = codes(button, action);
    const auto lparam = static_cast<LPARAM>(position);

    const std::uint64_t sequence = next_sequence_++;
    // What the window's thread was doing before the message: a capture it held already is no answer
    // to the press (the user's own click in that program, say), and a menu up already is not one the
    // message opened.
    // A release follows its press at once: what held for the press holds for it, and a tight run pays
    // for every look at another thread.
    look_at(window);
    const thread_state before =
        action == button_action::press ? state_of_thread(looked_at_thread_) : thread_state{};
    message record{sequence, window, looked_at_thread_, button, action};
    record.capture_before = before.capture != nullptr;
    record.menu_before = before.menu;
    // A window known to wait for the button in its press gets the release queued right behind the press,
    // which its thread takes first: the loop then finds the release before any move of the real mouse.
    // One whose press does not loop this time takes it from its queue after the press, as a real release.
    const bool release_behind = action == button_action::press && !before.move_or_size &&
                                !record.capture_before && !record.menu_before &&
                                known_to_wait_for_button(window, button) && !real_mouse_button_down();
    // Recorded before the send: a window of this very thread would answer inside the call.
    record.position = position;
    messages_.push_back(record);
    if (!send_with_callback(window, sent.code, sent.flags, lparam, static_cast<ULONG_PTR>(sequence))) {
        const DWORD error = GetLastError();
        forget(sequence);
        // Windows refuses messages to a program of higher rights than the sender's (ERROR_ACCESS_DENIED);
        // a window that is gone fails the send as well, with another error, or with the same one once
        // its handle names nothing.
        return error == ERROR_ACCESS_DENIED && IsWindow(window) ? send_result::refused : send_result::gone;
    }
    // Nothing but the post may come between the send and it: the window's thread runs the press as soon
    // as it is sent, and its loop looks at its queue within microseconds.
    if (release_behind) {
        const message_codes release = codes(button, button_action::release);
        if (message* m = find(sequence))
            m->released = PostMessageW(window, release.code, release.flags, lparam) != FALSE;
    }
    // What became of it, once it has been handled.
    const auto finished = [&]() -> std::optional<send_result> {
        take_messages();
        message* m = find(sequence);
        if (m != nullptr && !m->answered) return std::nullopt;
        const bool released = m != nullptr && m->released;
        if (m != nullptr && m->released && m->takes_messages) learn_waits_for_button(window, button);
        // A menu that the message opened and that has closed was closed by the user: by a click (which
        // a look may miss, the button being down for less time than the system's key state takes to
        // show it), by a key, or by choosing an item; the program itself leaves its context menu open.
        if (m != nullptr && m->menu_opened) user_clicked_menu_ = true;
        forget(sequence);
        // A sent message moves no message time on; a queued one, taken between this pair and the next,
        // does.
        if (action == button_action::release && move_message_time_on_) PostMessageW(window, WM_NULL, 0, 0);
        return released ? send_result::released : send_result::handled;
    };
    const std::int64_t start = performance_counter();
    const double spin_seconds = action == button_action::press ? press_spin_seconds : answer_spin_seconds;
    const std::int64_t spin_end =
        start + static_cast<std::int64_t>(spin_seconds * static_cast<double>(performance_frequency()));
    const std::int64_t spin_look_ticks = performance_frequency() / 10'000; // 100 us
    std::int64_t next_spin_look = start + 2 * spin_look_ticks;
    do {
        if (const auto result = finished()) {
            ++answered_awake_;
            return *result;
        }
        // A control that waits for the button is given its release the moment it is seen waiting.
        // Looked at now and then: every look is a call to the system, which the target's own messages
        // wait behind. Most windows answer a press within a few hundred microseconds.
        const std::int64_t now = performance_counter();
        if (action == button_action::press && now >= next_spin_look) {
            next_spin_look = now + spin_look_ticks;
            if (message* m = find(sequence)) release_if_waiting_for_button(*m);
        }
    } while (performance_counter() < spin_end);
    for (;;) {
        // The answer wakes the wait: the window and its thread are looked at only while none has come.
        // A menu that the message opened is watched closely: the user's click that closes it may last
        // no more than a few tens of milliseconds.
        const message* watched = find(sequence);
        const DWORD period = look_period_ms(performance_counter() - start);
        wait_for_messages(timer_,
                          watched != nullptr && watched->menu_opened ? std::min<DWORD>(period, 5) : period);
        ++sleeping_waits_;
        if (const auto result = finished()) return *result;
        if (!IsWindow(window)) {
            forget(sequence);
            return send_result::gone;
        }
        if (message* m = find(sequence)) {
            release_if_waiting_for_button(*m);
            watch_menu(*m);
        }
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

double double_click_seconds() noexcept {
    return GetDoubleClickTime() / 1000.0;
}

bool real_mouse_button_down() noexcept {
    // The physical buttons, whichever of them is the logical left.
    for (int key : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
        if (GetAsyncKeyState(key) < 0) return true;
    return false;
}

void set_send_refusal(send_refusal refusal) noexcept {
    refusal_for_tests.store(refusal);
}

} // namespace platform
