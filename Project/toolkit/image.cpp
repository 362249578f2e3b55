// Images: pictures read from PNG files, kept as bitmaps for the canvases that show them.
#include <algorithm>

#include "Project/platform/error.h"
#include "Project/platform/image_file.h"
#include "Project/toolkit/internal.h"

namespace toolkit {

Image::Image(const std::wstring& path) {
    load(path);
}

// Canvas items hold plain pointers to their image, so each canvas showing this one drops those
// items here, while the object still exists, and repaints without them.
Image::~Image() {
    for (Canvas* canvas : shown_by_) {
        std::erase_if(canvas->items_, [this](const Canvas::Item& item) {
            const auto* picture = std::get_if<Canvas::ImageItem>(&item);
            return picture != nullptr && picture->image == this;
        });
        canvas->repaint();
    }
}

// The new bitmap is built completely in locals first: if reading the file or creating the bitmap
// throws, the earlier picture stays as it was.
void Image::load(const std::wstring& path, std::chrono::milliseconds patience) {
    logic::pixel_buffer picture = platform::read_image_file(path, patience);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so one index can walk both buffers below.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    platform::unique_bitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || bits == nullptr) platform::throw_last_error("CreateDIBSection");
    // Premultiplied for GdiAlphaBlend.
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::uint8_t* in = picture.bgra.data();
    // Colour 200 at alpha 128 becomes 200 * 128 / 255 = 100, rounded down; at alpha 0 every colour
    // becomes 0.
    for (std::size_t i = 0; i < picture.bgra.size(); i += 4) {
        const unsigned alpha = in[i + 3];
        out[i] = static_cast<std::uint8_t>(in[i] * alpha / 255);
        out[i + 1] = static_cast<std::uint8_t>(in[i + 1] * alpha / 255);
        out[i + 2] = static_cast<std::uint8_t>(in[i + 2] * alpha / 255);
        out[i + 3] = static_cast<std::uint8_t>(alpha);
    }

    bitmap_ = std::move(bitmap);
    width_ = picture.width;
    height_ = picture.height;
    path_ = path;
    // These bytes stay as read, not multiplied by alpha, unlike those in the bitmap.
    pixels_ = std::move(picture.bgra);
    for (Canvas* canvas : shown_by_)
        canvas->repaint();
}

} // namespace toolkit
