// The shipped pictures load the way the program loads them: the icon at each size it holds, with
// working transparency, and the PNG pictures through WIC.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Project/platform/handles.h"
#include "Project/platform/image_file.h"

namespace {

const std::wstring static_dir = KESTROVA_STATIC_DIR;

// Alpha of the icon's colour image, top row first; empty when the image is not 32-bit.
std::vector<std::uint8_t> icon_alpha(HICON icon, int size) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return {};
    platform::unique_bitmap colour(info.hbmColor);
    platform::unique_bitmap mask(info.hbmMask);
    BITMAP bitmap{};
    if (!colour || GetObjectW(colour.get(), sizeof bitmap, &bitmap) == 0 || bitmap.bmWidth != size ||
        bitmap.bmHeight != size || bitmap.bmBitsPixel != 32) {
        return {};
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bgra(static_cast<size_t>(size) * size * 4);
    platform::window_dc screen(nullptr);
    if (GetDIBits(screen.get(), colour.get(), 0, size, bgra.data(), &format, DIB_RGB_COLORS) != size) {
        return {};
    }
    std::vector<std::uint8_t> alpha;
    for (size_t i = 3; i < bgra.size(); i += 4)
        alpha.push_back(bgra[i]);
    return alpha;
}

TEST(StaticAssets, IconLoadsAtEachSizeWithTransparentCorners) {
    const std::wstring path = static_dir + L"\\favicon.ico";
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        platform::unique_icon icon(
            static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
        ASSERT_TRUE(icon);
        const std::vector<std::uint8_t> alpha = icon_alpha(icon.get(), size);
        ASSERT_EQ(alpha.size(), static_cast<size_t>(size * size));
        // A rounded tile: the corner shows what is behind it, the centre is opaque.
        EXPECT_EQ(int{alpha[0]}, 0);
        EXPECT_EQ(int{alpha[static_cast<size_t>(size / 2 * size + size / 2)]}, 255);
    }
}

TEST(StaticAssets, PicturesDecodeAsSquares) {
    struct Case {
        const char* trace;
        const wchar_t* name;
        bool transparent_corner;
    };
    for (const Case& c : {Case{"key.png", L"key.png", true}, Case{"picture.png", L"picture.png", false}}) {
        SCOPED_TRACE(c.trace);
        const logic::pixel_buffer pixels = platform::read_image_file(static_dir + L"\\" + c.name);
        ASSERT_GT(pixels.width, 0);
        EXPECT_EQ(pixels.width, pixels.height);
        ASSERT_EQ(pixels.bgra.size(), static_cast<size_t>(pixels.width) * pixels.height * 4);
        EXPECT_EQ(pixels.bgra[3] == 0, c.transparent_corner);
    }
}

} // namespace
