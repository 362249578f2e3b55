// Mouse-button messages sent straight to a window, as if the button were pressed over it, each waited
// for until the window has handled it.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Project/platform/types.h"

namespace platform {

enum class mouse_button { left, right };
enum class button_action { press, release };

// What became of one message.
enum class send_result {
    handled, // the window's procedure has returned from it
    gone,    // there is no such window (any more)
    hung,    // the window's thread takes no messages: the message stays with it, pending
    left,    // the window still handles it, but is no longer the one clicked: the message stays pending
};

// The sending side of the click messages, for the one thread that owns it (the click worker); the
// answers arrive on that thread only, and only while it takes messages, which every wait here does.
//
// A message is waited for as long as its window exists and the window's thread keeps taking messages,
// however long the handling takes: a press that opens a message box, a menu or a drag loop is handled
// when that loop ends. The wait ends early only when the window is gone, or when the system counts its
// thread as hung (no message taken for about 5 seconds). The message given up on then stays pending: it
// is still handled when the window recovers, and a press that is handled then gets its release.
class mouse_sender {
  public:
    mouse_sender() noexcept;
    ~mouse_sender();
    mouse_sender(const mouse_sender&) = delete;
    mouse_sender& operator=(const mouse_sender&) = delete;

    // Sends WM_LBUTTONDOWN/UP or WM_RBUTTONDOWN/UP to window and waits as described above. wParam carries
    // the button's flag (MK_LBUTTON, MK_RBUTTON) for the press and the release alike; lParam is the
    // client point (0, 0). With clicked given, the wait also ends when clicked names another window than
    // window: a handling that never ends by itself (a dialog left open, a control that waits for the real
    // button to come up) then no longer keeps the next window from its clicks.
    send_result send(window_handle window, mouse_button button, button_action action,
                     const std::atomic<window_handle>* clicked = nullptr);

    // Whether a message to window was given up on while its thread hung and has not been handled yet.
    bool pending(window_handle window) const noexcept;
    bool any_pending() const noexcept { return !messages_.empty(); }

    // Takes the answers that have arrived: a pending press that has been handled now gets its release,
    // sent to the same window and waited for like any other message. Pending messages of windows that
    // are gone are forgotten.
    void settle();
    // Waits up to milliseconds for an answer to a pending message, then settles.
    void wait_for_answers(unsigned long milliseconds);

    // The system's callback on this thread: the message numbered sequence has been handled.
    void note_answer(std::uint64_t sequence) noexcept;

  private:
    struct message {
        std::uint64_t sequence;
        window_handle window;
        mouse_button button;
        button_action action;
        bool answered;
    };
    message* find(std::uint64_t sequence) noexcept;
    void forget(std::uint64_t sequence) noexcept;

    // Every message sent and not yet handled: the one being waited for, and those given up on.
    std::vector<message> messages_;
    std::uint64_t next_sequence_ = 1;
};

} // namespace platform
