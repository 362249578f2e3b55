// Canvases: windows of the toolkit's own class that draw rectangles and images, and start drags.
#include <algorithm>
#include <cmath>

#include "Project/platform/debug_output.h"
#include "Project/platform/handles.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

namespace {
bool is_drag_message(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP;
}
} // namespace

std::intptr_t Canvas::on_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
    HWND window = window_;
    // A drag is the user's: mouse messages that another thread sends (the click worker's, when the
    // finder itself is the target) neither begin, move nor end one. Taking the mouse for them would
    // keep every real click away from the rest of the tool.
    if (is_drag_message(message) && InSendMessage()) return 0;
    switch (message) {
    case WM_SETCURSOR:
        if (LOWORD(lparam) == HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, cursor_ == Cursor::target ? IDC_CROSS : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        // Capture from the press: motion keeps arriving while the pointer is over other windows.
        SetCapture(window);
        dragging_ = true;
        last_motion_ = GetMessagePos();
        if (drag_start_) drag_start_();
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_ && (wparam & MK_LBUTTON) != 0) {
            // Only a real change of position is motion; Windows also sends moves that are none.
            const DWORD position = GetMessagePos();
            if (position != last_motion_) {
                last_motion_ = position;
                if (drag_motion_) drag_motion_();
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // Releasing the capture sends WM_CAPTURECHANGED, which ends the drag.
        if (GetCapture() == window) platform::log_if_false(ReleaseCapture(), "ReleaseCapture");
        end_drag();
        return 0;
    case WM_CAPTURECHANGED:
        end_drag();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT: {
        const platform::paint_dc painting(window);
        paint(painting.get());
        return 0;
    }
    }
    return Widget::on_message(message, wparam, lparam);
}

Canvas::~Canvas() {
    for (const Item& item : items_)
        if (const auto* picture = std::get_if<ImageItem>(&item)) std::erase(picture->image->shown_by_, this);
}

void Canvas::add_rectangle(double x1, double y1, double x2, double y2, colour outline) {
    items_.push_back(RectangleItem{x1, y1, x2, y2, outline});
    repaint();
}

void Canvas::add_image(Image& image, double x, double y) {
    items_.push_back(ImageItem{&image, x, y});
    if (std::find(image.shown_by_.begin(), image.shown_by_.end(), this) == image.shown_by_.end())
        image.shown_by_.push_back(this);
    repaint();
}

void Canvas::on_drag_motion(std::function<void()> handler) {
    drag_motion_ = std::move(handler);
}

void Canvas::on_drag_start(std::function<void()> handler) {
    drag_start_ = std::move(handler);
}

void Canvas::on_drag_end(std::function<void()> handler) {
    drag_end_ = std::move(handler);
}

void Canvas::end_drag() {
    if (!dragging_) return;
    dragging_ = false;
    if (drag_end_) drag_end_();
}

void Canvas::repaint() {
    platform::log_if_false(InvalidateRect(window_, nullptr, FALSE), "InvalidateRect");
}

void Canvas::paint(HDC dc) {
    HWND window = window_;
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;

    // Drawn off screen first: the picture is replaced at every motion of a drag and must not flicker.
    platform::unique_dc memory(CreateCompatibleDC(dc));
    platform::unique_bitmap surface(CreateCompatibleBitmap(dc, width, height));
    if (!memory || !surface) return;
    platform::select_object with_surface(memory.get(), surface.get());
    FillRect(memory.get(), &client, GetSysColorBrush(COLOR_BTNFACE));

    for (const Item& item : items_) {
        if (const auto* rectangle = std::get_if<RectangleItem>(&item)) {
            platform::unique_pen pen(CreatePen(PS_SOLID, 1, rectangle->outline));
            platform::select_object with_pen(memory.get(), pen.get());
            platform::select_object with_brush(memory.get(), GetStockObject(NULL_BRUSH));
            Rectangle(memory.get(), detail::to_pixels(rectangle->x1), detail::to_pixels(rectangle->y1),
                      detail::to_pixels(rectangle->x2) + 1, detail::to_pixels(rectangle->y2) + 1);
        } else if (const auto& picture = std::get<ImageItem>(item); picture.image->bitmap_) {
            const Image& image = *picture.image;
            platform::unique_dc source(CreateCompatibleDC(dc));
            if (!source) continue;
            platform::select_object with_image(source.get(), image.bitmap_.get());
            const int left = static_cast<int>(std::floor(picture.centre_x - image.width_ / 2.0 + 0.5));
            const int top = static_cast<int>(std::floor(picture.centre_y - image.height_ / 2.0 + 0.5));
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            GdiAlphaBlend(memory.get(), left, top, image.width_, image.height_, source.get(), 0, 0,
                          image.width_, image.height_, blend);
        }
    }
    BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
}

} // namespace toolkit
