// Mouse-button messages sent straight to a window, as if the button were pressed over it, each waited
// for until the window has handled it.
//
// Tested in tests/win/test_click_wait.cpp (Sender.*, TroubleInTheRelease.*, LongInterval.*) alone, and
// through the click worker in tests/win/test_click_engine.cpp (ClickMessages.*, AnsweredPress.*,
// LateRelease.*, and ClickEngine.* for targets that are busy, hang, die, change or open a loop),
// tests/win/desktop_standard_controls.cpp (StandardControls.*: controls that wait for the button),
// tests/win/desktop_wine_programs.cpp (Regedit.*: a list view and a tree view) and
// tests/win/desktop_finder.cpp (StopWhileClickingTheFinder.*, FinderAsTarget.*: the user's own mouse
// beside the messages). bench/bench_click.cpp measures its period and its cost.
#pragma once
#include <atomic>
#include <cstdint>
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
// A press that a control answers by waiting for the button to come up (its thread holds the mouse
// capture, in no menu and no move or size loop, while the real buttons are up: a list view's or a tree
// view's press, a scroll bar's arrow, a drag detection) would never end: no sent message brings the
// button up. Such a control, seen so on two looks in a row, is given the release as the hardware gives
// it, posted to the window that holds the capture, once, a few milliseconds after the press; that
// release is the pair's.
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

    // How many times a send has slept while it waited for an answer, and how many sends found their
    // answer before they slept, since the sender was made.
    std::uint64_t sleeping_waits() const noexcept { return sleeping_waits_; }
    std::uint64_t answered_awake() const noexcept { return answered_awake_; }

    // The system's callback on this thread: the message numbered sequence has been handled.
    void note_answer(std::uint64_t sequence) noexcept;

  private:
    struct message {
        std::uint64_t sequence;
        HWND window;
        mouse_button button;
        button_action action;
        std::uint32_t position;
        bool answered;
        bool released;     // a press given its release while it was handled
        int waiting_looks; // looks in a row that found its thread waiting for the button
    };
    message* find(std::uint64_t sequence) noexcept;
    void forget(std::uint64_t sequence) noexcept;
    void release_if_waiting_for_button(message& m) noexcept;

    const still_clicked is_still_clicked_;
    // Every message sent and not yet handled: the one being waited for, and those given up on.
    std::vector<message> messages_;
    std::uint64_t next_sequence_ = 1;
    std::uint64_t sleeping_waits_ = 0;
    std::uint64_t answered_awake_ = 0;
    std::int64_t next_look_ = 0; // counter ticks: when settle next looks at the pending windows
    waitable_timer timer_;
};

} // namespace platform
