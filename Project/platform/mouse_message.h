// Mouse-button messages sent straight to a window, as if the button were pressed over it, each waited
// for until the window has handled it.
//
// Tested in tests/win/test_click_wait.cpp (Sender.*, PressHandlers.*, PendingPress.*,
// TroubleInTheRelease.*, LongInterval.*) alone, and
// through the click worker in tests/win/test_click_engine.cpp (ClickMessages.*, AnsweredPress.*,
// LateRelease.*, RefusedSends.*, and ClickEngine.* for targets that are busy, hang, die, change, open a
// loop or count clicks),
// tests/win/desktop_standard_controls.cpp (StandardControls.*: controls that wait for the button),
// tests/win/desktop_wine_programs.cpp (Regedit.*: a list view and a tree view) and
// tests/win/desktop_finder.cpp (StopWhileClickingTheFinder.*, FinderAsTarget.*: the user's own mouse
// beside the messages). bench/bench_click.cpp measures its period and its cost.
#pragma once
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "Project/platform/handle_types.h"
#include "Project/platform/waitable_timer.h"

namespace platform {

enum class mouse_button { left, right };
enum class button_action { press, release };

// What became of one message.
enum class send_result {
    handled,  // the window's procedure has returned from it
    released, // a press, handled; while the window handled it, it waited for the button to come up and
              // was given the release then: the pair is complete
    gone,     // there is no such window (any more)
    refused,  // the window exists, but the system refuses the message (ERROR_ACCESS_DENIED: on Windows,
              // the window's program runs with higher rights than this one)
    hung,     // the window's thread takes no messages: the message stays with it, pending
    left,     // the window still handles it, but is no longer the one clicked: the message stays pending
};

// The sending side of the click messages, for the one thread that owns it (the click worker); the
// answers arrive on that thread only, and only while it takes messages, which every wait here does.
//
// A message is waited for as long as its window exists, its thread keeps taking messages and, with a
// clicked window given, the window is still the one clicked, however long the handling takes: a press
// that opens a message box, a menu or a dialog is handled when that loop ends. The wait ends early when
// the window is gone, when the system counts its thread as hung (no message taken for about 5 seconds),
// or when another window is clicked. The message given up on then stays pending: it is still handled
// when the window recovers, and a press that is handled then gets its release.
//
// A press that a control answers by waiting for the button to come up (a list view's or a tree view's
// press, a scroll bar's arrow, a drag detection) would never end: no sent message brings the button up.
// Such a control is told by three things seen together while the press is unanswered: its thread took
// the mouse capture, on the pressed window or a child of it, after the press was sent (it held none
// before); it is in no menu and no move or size loop, with the real buttons up; and it takes messages
// inside the press (a message sent to it after the capture was seen is answered before the press is).
// It is given the release as the hardware gives it, posted to the window that holds the capture, once,
// as soon as all three are seen: the control's loop then takes it before any move of the real mouse,
// which would start a drag. That release is the pair's. A control that takes the capture and returns
// (a combo box, a slider) takes no message inside the press, and gets its release sent. A window seen so
// once, and the system's list and tree views from the first press, get the release posted right behind
// the press: a handler that works a while before its loop begins lets the user's moves queue up, and
// only a release queued before them comes first.
//
// After each release that a window has handled it is posted a WM_NULL (see move_message_time_on): a sent
// message carries no message time, and a control that tells double clicks by GetMessageTime (a rich edit)
// would count pairs far apart as one multiple click unless its thread takes a message from its queue between
// them. A window that hangs answers no release, so at most one of these waits at it.
class mouse_sender {
  public:
    // Asked of a window while a message to it is waited for: is it still the window being clicked?
    // The wait ends when the answer is no. Called on the sender's thread; it must not wait.
    using still_clicked = bool (*)(HWND window) noexcept;
    // Without the question, a wait goes on for as long as its window exists and answers.
    explicit mouse_sender(still_clicked is_still_clicked = nullptr) noexcept;
    ~mouse_sender();
    mouse_sender(const mouse_sender&) = delete;
    mouse_sender& operator=(const mouse_sender&) = delete;

    // Sends WM_LBUTTONDOWN/UP or WM_RBUTTONDOWN/UP to window and waits as described above. wParam carries
    // the button's flag (MK_LBUTTON, MK_RBUTTON) for the press and the release alike; lParam is position,
    // a client point packed as MAKELPARAM packs it: (0, 0) unless given. A release sent later for a
    // pending press carries the press's.
    send_result send(HWND window, mouse_button button, button_action action, std::uint32_t position = 0);

    // Whether a message to window was given up on and has not been handled yet.
    bool pending(HWND window) const noexcept;
    bool any_pending() const noexcept { return !messages_.empty(); }

    // Takes the answers that have arrived: a pending press that has been handled now gets its release
    // (unless it was given one while it waited for the button), sent to the same window and waited for
    // like any other message. A pending press that has begun to wait for the button is given its
    // release. Pending messages of windows that are gone are forgotten.
    void settle();

    // Whether a menu that a window opened in answer to one of these messages has closed since the last
    // call (only the user closes one: the click that closes it is the user's); the flag is cleared.
    bool take_user_click_on_menu() noexcept {
        const bool clicked = user_clicked_menu_;
        user_clicked_menu_ = false;
        return clicked;
    }

    // Whether a WM_NULL follows each handled release (from the start, yes). Pairs that follow each other
    // closer than the double-click time are a multiple click to such a control, as a user's clicks would
    // be, and a tight run would pay for the extra message at every pair.
    void move_message_time_on(bool post) noexcept { move_message_time_on_ = post; }

    // How many times a send has slept while it waited for an answer, and how many sends found their
    // answer before they slept, since the sender was made.
    std::uint64_t sleeping_waits() const noexcept { return sleeping_waits_; }
    std::uint64_t answered_awake() const noexcept { return answered_awake_; }

    // The system's callback on this thread: the message numbered sequence has been handled.
    void note_answer(std::uint64_t sequence) noexcept;

  private:
    struct message {
        std::uint64_t sequence = 0;
        HWND window = nullptr;
        unsigned long thread = 0; // the window's thread
        mouse_button button = mouse_button::left;
        button_action action = button_action::press;
        std::uint32_t position = 0; // lParam of the press and of its release: the client point
        bool answered = false;
        bool released = false;       // a press given its release while it was handled
        bool capture_before = false; // the window's thread held the mouse capture when it was sent
        bool menu_before = false;    // the window's thread was in a menu when it was sent
        std::uint64_t probe = 0;     // the message sent to learn whether the press's handling takes any
        bool takes_messages = false; // that message was answered while the press was not
        bool menu_opened = false;    // a menu came up while it was handled
    };
    message* find(std::uint64_t sequence) noexcept;
    void forget(std::uint64_t sequence) noexcept;
    void release_if_waiting_for_button(message& m) noexcept;
    void watch_menu(message& m) noexcept;
    void look_at(HWND window) noexcept;
    bool known_to_wait_for_button(HWND window, mouse_button button) noexcept;
    void learn_waits_for_button(HWND window, mouse_button button);

    const still_clicked is_still_clicked_;
    // Every message sent and not yet handled: the one being waited for, and those given up on.
    std::vector<message> messages_;
    // Windows whose press, with that button, was seen to wait for the button in a loop.
    std::vector<std::pair<HWND, mouse_button>> waits_for_button_;
    // The window looked at last: its thread, and whether its class waits for the button in its press.
    HWND looked_at_ = nullptr;
    unsigned long looked_at_thread_ = 0;
    bool class_waits_ = false;
    std::uint64_t next_sequence_ = 1;
    std::uint64_t sleeping_waits_ = 0;
    std::uint64_t answered_awake_ = 0;
    std::int64_t next_look_ = 0; // counter ticks: when settle next looks at the pending windows
    bool user_clicked_menu_ = false;
    bool move_message_time_on_ = true;
    waitable_timer timer_;
};

// The system's double-click time, in seconds.
double double_click_seconds() noexcept;

// Whether one of the real mouse buttons is down now.
bool real_mouse_button_down() noexcept;

// For tests, which cannot make a program of higher rights under Wine: stands in for the system's
// judgement of each message sent to a window. It returns the error the system fails the send with (0:
// the message goes as usual). Null puts the system back.
using send_refusal = std::uint32_t (*)(HWND window, unsigned message) noexcept;
void set_send_refusal(send_refusal refusal) noexcept;

} // namespace platform
