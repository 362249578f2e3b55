// The owners of the system's resources: each gives back what it holds once, when it ends, and
// nothing that it gave away or that moved on to another owner.
#include <windows.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "Project/platform/handles.h"
#include "tests/win/support/support.h"

namespace {

bool is_open(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(Owners, AKernelHandleIsClosedByTheOwnerThatHoldsItLastAndByNoOther) {
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    std::optional<platform::unique_kernel_handle> first(std::in_place, event);
    platform::unique_kernel_handle second(std::move(*first));
    first.reset();
    EXPECT_TRUE(is_open(event)) << "the owner it moved away from closed it";

    const HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(other, nullptr);
    second = platform::unique_kernel_handle(other);
    EXPECT_FALSE(is_open(event)) << "an owner given another handle kept the one it held";
    ASSERT_TRUE(is_open(other));

    const HANDLE given_away = second.release();
    { const platform::unique_kernel_handle emptied(std::move(second)); }
    EXPECT_TRUE(is_open(given_away)) << "an owner closed the handle it had given away";
    CloseHandle(given_away);
}

// CreateFileW and CreateToolhelp32Snapshot fail with INVALID_HANDLE_VALUE, which is no handle to close.
TEST(Owners, AFileOrSnapshotOwnerTakesTheInvalidHandleValueForNone) {
    const platform::unique_file missing(CreateFileW(L"C:\\kestrova-no-such-folder\\no-such-file",
                                                    GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
    EXPECT_EQ(platform::unique_file().get(), INVALID_HANDLE_VALUE);

    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    {
        const platform::unique_file owner(snapshot);
        EXPECT_TRUE(owner);
    }
    EXPECT_FALSE(is_open(snapshot));
}

// COM is left at the owner's end only when its own initialisation counted: a thread already in
// another apartment keeps it.
TEST(Owners, ComIsLeftAtTheOwnersEndOnlyWhenTheOwnerEnteredIt) {
    HRESULT own = E_FAIL, afterwards = E_FAIL, refused = E_FAIL, kept = E_FAIL;
    std::thread([&] {
        {
            const platform::com_initialization com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            own = com.result();
        }
        // Still in the single-threaded apartment, the thread could not enter the multithreaded one.
        afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            const platform::com_initialization com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            refused = com.result();
        }
        // A second entry is counted and answered S_FALSE; had the refused owner left, it would be S_OK.
        kept = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(kept)) CoUninitialize();
        if (SUCCEEDED(afterwards)) CoUninitialize();
    }).join();
    EXPECT_EQ(own, S_OK);
    EXPECT_EQ(afterwards, S_OK) << "the owner left the thread in its apartment";
    EXPECT_EQ(refused, RPC_E_CHANGED_MODE);
    EXPECT_EQ(kept, S_FALSE) << "an owner whose initialisation was refused left the thread's apartment";
}

// An owner whose initialisation was counted up (S_FALSE: the thread was in its apartment already)
// counts it down again: once the thread's own initialisation is undone too, it has left COM and may
// enter the other apartment.
TEST(Owners, AnInitialisationCountedUpIsCountedDownAtTheOwnersEnd) {
    HRESULT first = E_FAIL, counted = E_FAIL, other = E_FAIL;
    std::thread([&] {
        first = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            const platform::com_initialization com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            counted = com.result();
        }
        if (SUCCEEDED(first)) CoUninitialize();
        other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(other)) CoUninitialize();
    }).join();
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(counted, S_FALSE);
    EXPECT_EQ(other, S_OK)
        << "the thread is still in its apartment: the owner did not count its S_FALSE down";
}

TEST(Owners, MovableMemoryIsUnlockedAtTheLocksEnd) {
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(memory, nullptr);
    {
        const platform::global_lock locked(memory);
        ASSERT_TRUE(locked);
        EXPECT_NE(locked.get(), nullptr);
        EXPECT_EQ(GlobalFlags(memory) & GMEM_LOCKCOUNT, 1u);
    }
    EXPECT_EQ(GlobalFlags(memory) & GMEM_LOCKCOUNT, 0u) << "the memory is still locked";
    GlobalFree(memory);
}

// A window that paints through the owner, counting its paints and the device contexts it was given.
struct painted_window {
    static inline int paints = 0;
    static inline int with_dc = 0;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
        if (message == WM_PAINT) {
            const platform::paint_dc painting(window);
            ++paints;
            if (painting.get() != nullptr) ++with_dc;
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    // A visible popup of its own class at (0, y), painted once, with no paint counted yet.
    static platform::unique_window make(const wchar_t* class_name, int y, HBRUSH background = nullptr) {
        WNDCLASSEXW painted{};
        painted.cbSize = sizeof painted;
        painted.lpfnWndProc = procedure;
        painted.hInstance = GetModuleHandleW(nullptr);
        painted.hbrBackground = background;
        painted.lpszClassName = class_name;
        if (RegisterClassExW(&painted) == 0) return platform::unique_window();
        platform::unique_window window(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, class_name, L"",
                                                       WS_POPUP | WS_VISIBLE, 0, y, 40, 40, nullptr, nullptr,
                                                       painted.hInstance, nullptr));
        if (window) UpdateWindow(window.get());
        paints = with_dc = 0;
        return window;
    }
};

// Every BeginPaint takes a device context of the system's cache, and only EndPaint gives it back:
// a paint that kept it would take another one next time, one more in the process's GDI table.
TEST(Owners, EachPaintGivesItsDeviceContextBack) {
    const platform::unique_window window = painted_window::make(L"KestrovaOwnersPainted", 0);
    ASSERT_TRUE(window);

    const std::uint32_t before = support::gdi_handle_count();
    constexpr int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        InvalidateRect(window.get(), nullptr, FALSE);
        UpdateWindow(window.get());
    }
    const std::uint32_t after = support::gdi_handle_count();
    // The system may add a paint of its own (an exposure), never take one away.
    EXPECT_GE(painted_window::paints, rounds);
    EXPECT_EQ(painted_window::with_dc, painted_window::paints);
    EXPECT_LE(after, before + 5) << "device contexts of the paints were kept";
    EXPECT_FALSE(GetUpdateRect(window.get(), nullptr, FALSE));
}

// BeginPaint hides the caret before anything can fail, and only EndPaint shows it again, whether or not
// BeginPaint gave a device context. A process whose table of GDI objects is full gets none: the paint's
// region cannot be made (under Wine, its table's 65,536 entries; on Windows, the process's quota). The
// caret is seen shown when its blink draws it, black on the white window.
TEST(Owners, APaintGivesTheCaretBackEvenWithoutADeviceContext) {
    const platform::unique_window window =
        painted_window::make(L"KestrovaOwnersCaret", 60, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(window);
    ASSERT_TRUE(CreateCaret(window.get(), nullptr, 8, 16));
    ASSERT_TRUE(SetCaretPos(10, 10));
    ASSERT_TRUE(ShowCaret(window.get()));
    ASSERT_TRUE(InvalidateRect(window.get(), nullptr, FALSE));
    {
        std::vector<platform::unique_brush> filling;
        for (;;) {
            platform::unique_brush brush(CreateSolidBrush(RGB(1, 2, 3)));
            if (!brush || filling.size() > 1'000'000) break;
            filling.push_back(std::move(brush));
        }
        UpdateWindow(window.get());
    }
    ASSERT_GE(painted_window::paints, 1);
    ASSERT_EQ(painted_window::with_dc, 0) << "BeginPaint gave a device context with the table full";
    // A shown caret blinks: the pixel under it changes, and changes back. One that stays hidden leaves
    // the pixel as it is (black, where the full table kept the caret from being erased).
    const platform::window_dc dc(window.get());
    const COLORREF first = GetPixel(dc.get(), 13, 17);
    const bool changed = support::wait_until([&] { return GetPixel(dc.get(), 13, 17) != first; },
                                             std::chrono::milliseconds(3000));
    const bool back = changed && support::wait_until([&] { return GetPixel(dc.get(), 13, 17) == first; },
                                                     std::chrono::milliseconds(3000));
    DestroyCaret();
    EXPECT_TRUE(changed && back) << "the caret stayed hidden after the paint (the pixel under it stayed "
                                 << std::hex << first << ")";
}

} // namespace
