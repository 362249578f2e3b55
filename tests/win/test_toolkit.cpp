// The toolkit's own behaviour: work handed to the GUI thread, images, canvases, topmost, standard classes.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

#include "Project/logic/utf8.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/toolkit/toolkit.h"
#include "tests/win/support/support.h"

namespace {

// The macro has to expand to a wide string, because std::wstring is built from it directly. The
// image test compares path() with the same expression, so path() has to give back the path as it
// was passed in, forward slash included.
std::wstring assets(const wchar_t* name) {
    return std::wstring(KESTROVA_STATIC_DIR) + L"/" + name;
}

// Pumps this thread's messages until done() or the deadline.
template <class F>
bool pump_until(F done, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that came true during the last round of
    // messages still counts as success even if the deadline has passed by then.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Sleeps until a message arrives, but for at most 10 ms. The cap is needed because done()
        // often reads an atomic that another thread sets, and setting it wakes nobody.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        // The queue is emptied before the next wait, since the wait wakes for newly arrived input
        // and may sleep on messages an earlier look has already seen. The null window takes in the
        // messages of all this thread's windows.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

std::wstring class_of(HWND h) {
    // Zeroed, so a failed call yields an empty string and the comparison in the test fails
    // plainly.
    wchar_t name[64] = {};
    GetClassNameW(h, name, 64);
    return name;
}

TEST(RunOnGuiThread, WorkFromAnotherThreadRunsOnTheGuiThreadAndTheCallerWaits) {
    toolkit::MainWindow window;
    const DWORD gui = GetCurrentThreadId();
    // The worker writes these while the test thread polls, hence the atomics.
    std::atomic<DWORD> ran_on{0};
    std::atomic<bool> returned{false};
    std::atomic<int> value{0};
    std::thread worker([&] {
        toolkit::run_on_gui_thread([&] {
            ran_on = GetCurrentThreadId();
            value = 42;
        });
        // The work has run by the time the call returns.
        EXPECT_EQ(value.load(), 42);
        // Set last, so the pumping below ends after the call has returned and not merely after the
        // work has run.
        returned = true;
    });
    // This thread has to keep handling messages here: the worker is blocked until the GUI thread
    // runs its work, so joining it straight away would leave each waiting for the other.
    EXPECT_TRUE(pump_until([&] { return returned.load(); }));
    // The join must come before the locals go: the worker holds references to them, and destroying
    // a std::thread that is still joinable ends the process.
    support::must_return("joining the worker", std::chrono::milliseconds(2000), [&] { worker.join(); });
    EXPECT_EQ(ran_on.load(), gui);
}

TEST(RunOnGuiThread, FailureOfTheWorkReachesTheCaller) {
    toolkit::MainWindow window;
    std::atomic<bool> caught{false};
    std::thread worker([&] {
        try {
            // The exception is thrown on the GUI thread and has to arrive here with its own type.
            // If another type came out, it would leave the thread function and terminate the
            // program.
            toolkit::run_on_gui_thread([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    EXPECT_TRUE(pump_until([&] { return caught.load(); }));
    support::must_return("joining the worker", std::chrono::milliseconds(2000), [&] { worker.join(); });
}

TEST(RunOnGuiThread, OnTheGuiThreadItRunsAtOnce) {
    toolkit::MainWindow window;
    bool ran = false;
    // Nothing pumps messages in this test, so work that was queued and waited for would never
    // finish. The result true means the work ran; false means it was refused.
    EXPECT_TRUE(toolkit::run_on_gui_thread([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(RunOnGuiThread, AfterTheEventLoopEndsWorkIsRefusedAndNoCallerHangs) {
    auto window = std::make_unique<toolkit::MainWindow>();
    std::atomic<bool> started{false};
    std::atomic<int> refused{0};
    std::atomic<int> done{0};
    std::thread worker([&] {
        started = true;
        for (int i = 0; i < 50; ++i) {
            if (!toolkit::run_on_gui_thread([] {})) ++refused;
            // Counted whether the request ran or was refused. How many fall on either side of the
            // window's closing depends on timing, so the test relies on the total of 50, which
            // proves that no call hung.
            ++done;
        }
    });
    // The loop ends when the window is destroyed; the worker's remaining requests are refused.
    PostMessageW(window->handle(), WM_CLOSE, 0, 0);
    // WM_CLOSE is already in the queue when the loop starts, so the loop meets it without further
    // help. The 0 expected is the result of run_event_loop, handed through by must_return.
    EXPECT_EQ(support::must_return("the event loop after WM_CLOSE", std::chrono::milliseconds(2000),
                                   [] { return toolkit::run_event_loop(); }),
              0);
    support::must_return("joining the worker", std::chrono::milliseconds(2000), [&] { worker.join(); });
    EXPECT_EQ(done.load(), 50);
    // This is the thread that made the window, where work ran at once while the window lived.
    // After the loop has ended it is refused here too.
    EXPECT_FALSE(toolkit::run_on_gui_thread([] {}));
}

TEST(Controls, AreRealWindowsOfTheStandardClassesWithTheirVisibleText) {
    toolkit::MainWindow window;
    toolkit::TextVar var;
    // Set before the entry exists, so the "hello" expected below shows that an entry takes over
    // its variable's present text when it is made.
    var.set(L"hello");
    auto& label = window.add_label(L"窗口句柄", toolkit::Style::primary, toolkit::FontRole::label);
    auto& entry = window.add_entry(&var, toolkit::EntryState::read_only, toolkit::Style::primary);
    auto& button = window.add_button(L"启动脚本", toolkit::Style::danger, [] {});
    auto& radio = window.add_radio(L"鼠标左键", toolkit::Style::primary, var, L"1", [] {});
    auto& group = window.add_group(L"控制", toolkit::Style::primary);
    EXPECT_EQ(class_of(label.handle()), L"Static");
    EXPECT_EQ(class_of(entry.handle()), L"Edit");
    EXPECT_EQ(class_of(button.handle()), L"Button");
    // Push buttons, radio buttons and group frames all belong to the system class Button and
    // differ by style, so the class name alone can't tell these three apart.
    EXPECT_EQ(class_of(radio.handle()), L"Button");
    EXPECT_EQ(class_of(group.frame_handle()), L"Button");
    EXPECT_EQ(label.text(), L"窗口句柄");
    EXPECT_EQ(entry.text(), L"hello");
    EXPECT_EQ(button.text(), L"启动脚本");
    wchar_t caption[16] = {};
    // Asks the system for the caption and not group.text(), to show that the text reached the real
    // window.
    GetWindowTextW(group.frame_handle(), caption, 16);
    EXPECT_STREQ(caption, L"控制");
}

TEST(Groups, AreWidgetsAmongTheChildrenOfTheirContainer) {
    toolkit::MainWindow window;
    auto& label = window.add_label(L"窗口句柄", toolkit::Style::primary, toolkit::FontRole::label);
    auto& group = window.add_group(L"控制", toolkit::Style::primary);
    ASSERT_EQ(window.children().size(), 2u);
    // The add functions return references to the very objects listed in children(), so identity is
    // compared, not content. A group stands in children() and also in groups().
    EXPECT_EQ(window.children().at(0).get(), &label);
    EXPECT_EQ(window.children().at(1).get(), &group);
    ASSERT_EQ(window.groups().size(), 1u);
    EXPECT_EQ(window.groups().at(0), &group);
    EXPECT_EQ(group.parent(), &window);
    EXPECT_EQ(group.text(), L"控制");

    // A new widget stays hidden until place() gives it a position. The main window needs no show()
    // for visible() to turn true.
    EXPECT_FALSE(group.visible());
    group.place(10, 20, 180, 144);
    EXPECT_TRUE(group.visible());
    EXPECT_DOUBLE_EQ(group.requested().x, 10);
    EXPECT_DOUBLE_EQ(group.requested().height, 144);
    // The frame and caption cover the whole group.
    RECT frame{};
    // A client rectangle starts at 0,0, so right and bottom are its width and height. One
    // requested unit is expected to be one pixel here: 180 by 144 in, 180 by 144 out.
    GetClientRect(group.frame_handle(), &frame);
    EXPECT_EQ(frame.right, 180);
    EXPECT_EQ(frame.bottom, 144);
}

// Only the windows the toolkit made are its objects: a notification from any other window, whatever
// its user data holds, reaches none of them.
TEST(WindowProcedure, TakesNoWindowOfAnotherMakerForOneOfItsObjects) {
    toolkit::MainWindow window;
    int presses = 0;
    auto& button = window.add_button(L"启动脚本", toolkit::Style::primary, [&] { ++presses; });
    // A button made beside the toolkit, in the same window, whose user data is the address of the
    // toolkit's button.
    const platform::unique_window stranger(CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10,
                                                           window.handle(), nullptr, nullptr, nullptr));
    // With a null handle the message below would carry no control at all, and the count would stay
    // 0 for the wrong reason.
    ASSERT_TRUE(stranger);
    // The cast to the base class comes first because a base pointer may differ in address from the
    // derived one. If the toolkit went by user data alone, it would find a valid button here and
    // count a press.
    SetWindowLongPtrW(stranger.get(), GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(static_cast<toolkit::Window*>(&button)));
    // BN_CLICKED and the identifier are both 0, so the handle in lParam is what tells the sender.
    // SendMessageW returns after the message is handled, so the count can be read at once.
    SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(stranger.get()));
    EXPECT_EQ(presses, 0) << "a window the toolkit did not make was taken for its button";

    // The toolkit's own button, of a system class and bound after it was made, is its object.
    SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button.handle()));
    // Also proves that a message of this form does press a button, which gives the 0 above its
    // meaning.
    EXPECT_EQ(presses, 1);
}

// What a handler throws stays in the window procedure: the system's frames lie beyond it. The
// failure is traced for a debugger, and the window goes on.
TEST(WindowProcedure, KeepsWhatAHandlerThrowsFromTheSystemAndTracesIt) {
    toolkit::MainWindow window;
    int presses = 0;
    auto& button = window.add_button(L"启动脚本", toolkit::Style::primary, [&] {
        // The count rises before the throw, so the failed press is included in the 2 expected at
        // the end.
        if (++presses == 1) throw std::runtime_error("a planted failure");
    });
    const auto click = [&] {
        SendMessageW(window.handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button.handle()));
    };
    EXPECT_NO_THROW(click());
    // 0x0111 is WM_COMMAND, the message whose handling failed; the text after the colon is the
    // exception's what().
    EXPECT_EQ(platform::last_debug_line(), L"Kestrova: the window message 0x0111 failed: a planted failure");
    EXPECT_NO_THROW(click());
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(IsWindow(window.handle()));
}

// A call whose failure the program goes past changes nothing the program does, but a debugger is told,
// in the system's words, with the error left as the call left it; a call that succeeds tells nothing.
TEST(BestEffortCalls, AFailureIsTracedWithTheCallAndTheSystemsMessage) {
    toolkit::MainWindow window;
    auto& button = window.add_button(L"启动脚本", toolkit::Style::primary, [] {});
    // Plants a known line, so that "nothing was traced" can be checked whatever earlier tests left
    // behind.
    platform::debug_failure(L"a line before");
    const std::wstring before = platform::last_debug_line();
    button.place(10, 10, 80, 24);
    EXPECT_EQ(platform::last_debug_line(), before) << "a move that succeeded was traced";

    // The object outlives its control: moving it again is a call on a window that is gone.
    ASSERT_TRUE(DestroyWindow(button.handle()));
    EXPECT_NO_THROW(button.place(20, 20, 80, 24));
    // Read right after place(), before another call can overwrite it. Tracing makes calls of its
    // own, so the code that traces has to preserve this value.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Built through platform::error and not spelled out, because the system words its messages in
    // the language of the machine.
    EXPECT_EQ(platform::last_debug_line(),
              L"Kestrova: " +
                  logic::from_utf8(platform::error("SetWindowPos", ERROR_INVALID_WINDOW_HANDLE).what()));
}

TEST(Controls, HideAndPlaceAtTheNaturalSize) {
    toolkit::MainWindow window;
    auto& label = window.add_label(L"请输入正确的值", toolkit::Style::danger, toolkit::FontRole::label);
    EXPECT_FALSE(label.visible());
    // With no size given, the label takes its natural one. That depends on font and text, so the
    // test asks just for more than zero.
    label.place(150, 110);
    EXPECT_TRUE(label.visible());
    EXPECT_GT(label.requested().width, 0);
    EXPECT_GT(label.requested().height, 0);
    label.hide();
    EXPECT_FALSE(label.visible());
}

TEST(Groups, ChildrenAreFoundByTheirTypeInTheOrderTheyWereMade) {
    toolkit::MainWindow window;
    toolkit::TextVar var;
    auto& first = window.add_label(L"窗口句柄", toolkit::Style::primary, toolkit::FontRole::label);
    auto& button = window.add_button(L"启动脚本", toolkit::Style::primary, [] {});
    auto& radio = window.add_radio(L"鼠标左键", toolkit::Style::primary, var, L"1", [] {});
    auto& group = window.add_group(L"控制", toolkit::Style::primary);
    auto& second = window.add_label(L"启动脚本", toolkit::Style::primary, toolkit::FontRole::label);
    // Labels were made first and fifth; the three widgets between them are skipped and the order
    // is kept.
    EXPECT_EQ(window.children_of<toolkit::Label>(), (std::vector<toolkit::Label*>{&first, &second}));
    // Button and RadioButton share a system class, yet neither list contains the other's widget:
    // the toolkit's type decides, not the window class.
    EXPECT_EQ(window.children_of<toolkit::Button>(), std::vector<toolkit::Button*>{&button});
    EXPECT_EQ(window.children_of<toolkit::RadioButton>(), std::vector<toolkit::RadioButton*>{&radio});
    EXPECT_EQ(window.children_of<toolkit::Group>(), std::vector<toolkit::Group*>{&group});
    EXPECT_TRUE(window.children_of<toolkit::Canvas>().empty());

    // The button and the second label have the same text: each lookup finds its own type's.
    const auto has_text = [](const wchar_t* text) {
        // Takes auto because find() passes it a different widget type in each lookup.
        return [text](const auto& w) { return w.text() == text; };
    };
    EXPECT_EQ(window.find<toolkit::Label>(has_text(L"启动脚本")), &second);
    EXPECT_EQ(window.find<toolkit::Button>(has_text(L"启动脚本")), &button);
    // The text does exist, but on the radio button, so a search among labels gives null.
    EXPECT_EQ(window.find<toolkit::Label>(has_text(L"鼠标左键")), nullptr);
    // The cast to Widget hides the static type, so as() has to decide at run time; a mismatch
    // gives null.
    EXPECT_EQ(toolkit::as<toolkit::RadioButton>(static_cast<toolkit::Widget*>(&radio)), &radio);
    EXPECT_EQ(toolkit::as<toolkit::Button>(static_cast<toolkit::Widget*>(&radio)), nullptr);
}

TEST(Controls, TypingIntoAnEditableFieldChangesItsVariableReadOnlyRefuses) {
    toolkit::MainWindow window;
    toolkit::TextVar editable, fixed;
    fixed.set(L"X");
    auto& time = window.add_entry(&editable, toolkit::EntryState::editable, toolkit::Style::primary);
    auto& hotkey = window.add_entry(&fixed, toolkit::EntryState::read_only, toolkit::Style::primary);
    time.place(0, 0, 80, 28);
    hotkey.place(0, 40, 80, 28);
    // Sent straight to the control, so neither focus nor a message loop is needed. The variable
    // has to be up to date by the time the call returns.
    SendMessageW(time.handle(), WM_CHAR, L'5', 0);
    SendMessageW(hotkey.handle(), WM_CHAR, L'5', 0);
    EXPECT_EQ(editable.get(), L"5");
    EXPECT_EQ(time.text(), L"5");
    EXPECT_EQ(fixed.get(), L"X");
    EXPECT_EQ(hotkey.text(), L"X");
}

TEST(Controls, KeyPressHandlerRunsForKeyDownsOfTheField) {
    toolkit::MainWindow window;
    toolkit::TextVar var;
    auto& entry = window.add_entry(&var, toolkit::EntryState::read_only, toolkit::Style::primary);
    int presses = 0;
    entry.on_key_press([&] { ++presses; });
    // Two of these three messages count: WM_KEYDOWN and WM_SYSKEYDOWN, but not WM_KEYUP. F10
    // arrives as a system key, so a handler bound to WM_KEYDOWN alone would miss it. Being
    // read-only does not stop the handler.
    SendMessageW(entry.handle(), WM_KEYDOWN, 'A', 0);
    SendMessageW(entry.handle(), WM_KEYUP, 'A', 0);
    SendMessageW(entry.handle(), WM_SYSKEYDOWN, VK_F10, 0);
    EXPECT_EQ(presses, 2);
}

TEST(MainWindow, TopmostSwitchesInAnyOrder) {
    toolkit::MainWindow window;
    window.show();
    EXPECT_FALSE(window.topmost());
    window.set_topmost(true);
    // Repeated on purpose: the call sets a state and must not toggle it.
    window.set_topmost(true);
    EXPECT_TRUE(window.topmost());
    window.set_topmost(false);
    EXPECT_FALSE(window.topmost());
    window.set_topmost(false);
    EXPECT_FALSE(window.topmost());
}

TEST(Images, LoadReloadAndKeepThePreviousPictureOnFailure) {
    toolkit::Image image(assets(L"key.png"));
    EXPECT_GT(image.width(), 0);
    const int width = image.width();
    // A failed load must leave width and path untouched, so the new picture has to be read
    // completely before the old one is given up.
    EXPECT_THROW(image.load(L"./no/such/picture.png"), std::exception);
    EXPECT_EQ(image.width(), width);
    EXPECT_EQ(image.path(), assets(L"key.png"));
    image.load(assets(L"picture.png"));
    EXPECT_EQ(image.path(), assets(L"picture.png"));
    EXPECT_THROW(toolkit::Image(assets(L"favicon.ico") + L".missing"), std::exception);
}

TEST(Canvas, DrawsItsItemsInOrderAndShowsTheImageByReference) {
    toolkit::MainWindow window;
    window.show();
    // Declared after the window and therefore destroyed before it, while the canvas that refers to
    // it still exists.
    toolkit::Image image(assets(L"picture.png"));
    auto& canvas = window.add_canvas(65, 65, toolkit::Cursor::arrow);
    canvas.place(10, 10);
    canvas.add_image(image, 29, 29);
    canvas.add_rectangle(2, 2, 55, 55, toolkit::colour_from_name(L"grey"));
    ASSERT_EQ(canvas.items().size(), 2u);
    EXPECT_TRUE(std::holds_alternative<toolkit::Canvas::ImageItem>(canvas.items()[0]));
    EXPECT_TRUE(std::holds_alternative<toolkit::Canvas::RectangleItem>(canvas.items()[1]));
    EXPECT_DOUBLE_EQ(canvas.requested().width, 65);
    // Paints now instead of when the queue runs empty; otherwise the pixel could be read before
    // anything was drawn.
    UpdateWindow(canvas.handle());

    // The rectangle's outline is grey on screen: read it back from the window.
    HWND h = canvas.handle();
    HDC dc = GetDC(h);
    // x = 2 is the rectangle's left edge, and y = 20 lies between its top at 2 and its bottom at
    // 55, so the point is on the outline and clear of the corners.
    const COLORREF outline = GetPixel(dc, 2, 20);
    ReleaseDC(h, dc);
    // Grey is 190 in each channel here, as in the X11 colour names, not the 128 of the HTML name.
    EXPECT_EQ(outline, RGB(0xBE, 0xBE, 0xBE));
}

TEST(Canvas, DestroyingAnImageTakesItOffTheCanvas) {
    toolkit::MainWindow window;
    auto& canvas = window.add_canvas(48.5, 48.5, toolkit::Cursor::target);
    {
        // The inner scope ends the image's life while the canvas lives on. The canvas refers to
        // the image without keeping a copy, so an item left behind would point at a destroyed
        // object.
        toolkit::Image image(assets(L"key.png"));
        canvas.add_image(image, 23, 23);
        EXPECT_EQ(canvas.items().size(), 1u);
    }
    EXPECT_TRUE(canvas.items().empty());
    // The natural size keeps its fraction, although a window on screen has whole pixels.
    EXPECT_DOUBLE_EQ(canvas.natural_size().width, 48.5);
}

} // namespace
