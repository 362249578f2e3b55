// The event loop, work handed to the GUI thread from other threads, and the timers of the GUI thread.
//
// Tested in tests/win/test_toolkit.cpp (RunOnGuiThread.*) and, for a hand-over the queue refuses, in
// tests/win/test_hotkey.cpp (Watcher.ARefusedHandOverIsTriedAgain).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/toolkit/internal.h"

namespace toolkit {
namespace detail {
namespace {

constexpr UINT run_message = WM_APP + 1;

struct task {
    const std::function<void()>* work = nullptr;
    bool done = false;
    bool refused = false;
    std::exception_ptr failure;
};

// A message-only window of a GUI thread: a posted run message makes it run the work queued so far.
struct dispatch_window : Window {
    std::intptr_t on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) override;
};

// One per process: the queue of work, and the window of the GUI thread that runs it.
struct dispatcher {
    std::mutex lock;
    std::condition_variable finished;
    std::deque<std::shared_ptr<task>> queue;
    // One for each thread that has been the GUI thread; the last is the one in use. The earlier ones
    // stay, as their windows may still receive messages on their threads.
    std::vector<std::unique_ptr<dispatch_window>> windows;
    HWND window = nullptr; // the last one's
    DWORD gui_thread = 0;
    bool open = false;
    bool loop = false;
    // The running timers by their IDs; only the GUI thread touches them. A WM_TIMER that a stopped
    // timer left in the queue finds no timer here.
    std::map<UINT_PTR, Timer*> timers;
    UINT_PTR last_timer = 0;

    void run_pending() {
        for (;;) {
            std::shared_ptr<task> next;
            {
                std::lock_guard guard(lock);
                if (queue.empty()) return;
                next = std::move(queue.front());
                queue.pop_front();
            }
            try {
                (*next->work)();
            } catch (...) {
                next->failure = std::current_exception();
            }
            {
                std::lock_guard guard(lock);
                next->done = true;
            }
            finished.notify_all();
        }
    }
};

// How long a worker waits before it posts again when the system refused its post.
constexpr auto post_retry = std::chrono::milliseconds(10);

std::atomic<int> refusals_ahead{0};

bool post_run_message(HWND window) noexcept {
    if (refusals_ahead.load(std::memory_order_relaxed) > 0 &&
        refusals_ahead.fetch_sub(1, std::memory_order_relaxed) > 0)
        return false;
    return PostMessageW(window, run_message, 0, 0) != 0;
}

dispatcher& the_dispatcher() {
    static dispatcher instance;
    return instance;
}

std::intptr_t dispatch_window::on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
    if (message == run_message) {
        the_dispatcher().run_pending();
        return 0;
    }
    if (message == WM_TIMER) {
        const auto& timers = the_dispatcher().timers;
        if (const auto found = timers.find(wparam); found != timers.end()) {
            try {
                // A copy: the tick may stop its timer, or destroy it, while it runs.
                const std::function<void()> tick = window_access::tick(*found->second);
                if (tick) tick();
            } catch (...) {
                // Nothing may leave a window procedure; the next tick comes all the same.
                platform::debug_failure(L"a timer's tick");
            }
        }
        return 0;
    }
    return Window::on_message(message, wparam, lparam);
}

} // namespace

void ensure_dispatcher() {
    dispatcher& d = the_dispatcher();
    std::lock_guard guard(d.lock);
    if (d.window != nullptr && d.gui_thread == GetCurrentThreadId()) {
        d.open = true;
        return;
    }
    auto made = std::make_unique<dispatch_window>();
    create_window(made.get(), 0, dispatch_class, L"", 0, HWND_MESSAGE, "CreateWindowEx(dispatcher)");
    d.window = made->handle();
    d.windows.push_back(std::move(made));
    d.gui_thread = GetCurrentThreadId();
    d.open = true;
}

void close_dispatcher() {
    dispatcher& d = the_dispatcher();
    {
        std::lock_guard guard(d.lock);
        d.open = false;
        for (auto& pending : d.queue) {
            pending->refused = true;
            pending->done = true;
        }
        d.queue.clear();
    }
    d.finished.notify_all();
}

void refuse_next_posts(int count) noexcept {
    refusals_ahead.store(count, std::memory_order_relaxed);
}

bool loop_running() noexcept {
    return the_dispatcher().loop;
}

} // namespace detail

namespace {

// One message as the event loop runs it: the keyboard moves the focus through the controls of the
// window (Tab, Shift+Tab) as in a dialog, and everything else goes to its window.
void run_message(MSG& message) {
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    if (top != nullptr && IsDialogMessageW(top, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace

int run_event_loop() {
    detail::dispatcher& d = detail::the_dispatcher();
    detail::ensure_dispatcher();
    d.loop = true;
    MSG message{};
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            code = 1;
            break;
        }
        run_message(message);
    }
    d.loop = false;
    // After the loop no widget may be touched any more: waiting workers are told so.
    detail::close_dispatcher();
    return code;
}

Timer::~Timer() {
    stop();
}

void Timer::start(std::chrono::milliseconds period, std::function<void()> tick) {
    stop();
    detail::dispatcher& d = detail::the_dispatcher();
    const UINT_PTR id = ++d.last_timer;
    const auto ms =
        static_cast<UINT>(std::clamp<long long>(period.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
    if (d.window == nullptr || SetTimer(d.window, id, ms, nullptr) == 0)
        platform::throw_last_error("SetTimer");
    tick_ = std::move(tick);
    id_ = id;
    window_ = d.window;
    d.timers[id] = this;
}

void Timer::stop() noexcept {
    if (id_ == 0) return;
    detail::dispatcher& d = detail::the_dispatcher();
    platform::log_if_false(KillTimer(window_, id_), "KillTimer");
    d.timers.erase(id_);
    id_ = 0;
    tick_ = nullptr;
}

bool run_waiting_messages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Left for the loop that owns the thread, as GetMessage would have found it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        run_message(message);
    }
    return true;
}

bool run_on_gui_thread(const std::function<void()>& work) {
    detail::dispatcher& d = detail::the_dispatcher();
    HWND window;
    {
        std::lock_guard guard(d.lock);
        if (!d.open) return false;
        window = d.window;
        if (d.gui_thread == GetCurrentThreadId()) {
            // Already on the GUI thread: run now, outside the lock.
            window = nullptr;
        }
    }
    if (window == nullptr) {
        work();
        return true;
    }
    auto job = std::make_shared<detail::task>();
    job->work = &work;
    {
        std::lock_guard guard(d.lock);
        if (!d.open) return false;
        d.queue.push_back(job);
    }
    // Windows refuses a post to a queue that holds its limit of messages (10,000 by default) and
    // takes more once the GUI thread has worked some off. Only the end of the event loop refuses the
    // work itself; a refused post is tried again until the work has run or the loop has ended.
    bool posted = detail::post_run_message(window);
    std::unique_lock guard(d.lock);
    while (!job->done) {
        if (posted) {
            d.finished.wait(guard, [&] { return job->done; });
            break;
        }
        d.finished.wait_for(guard, detail::post_retry, [&] { return job->done; });
        if (job->done) break;
        guard.unlock();
        posted = detail::post_run_message(window);
        guard.lock();
    }
    if (job->refused) return false;
    if (job->failure) std::rethrow_exception(job->failure);
    return true;
}

} // namespace toolkit
