// Pictures as pixel buffers, read and written through WIC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// 32-bit pixels in the order blue, green, red, alpha; top row first; rows back to back.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};

// Reads any picture that WIC decodes (PNG among them); throws platform::error naming the file.
Pixels read_image_file(const std::wstring& path);

// Writes a PNG file: with alpha, 32-bit BGRA; without, 24-bit RGB with no transparency channel.
// An existing file is replaced. Throws platform::error naming the file.
void write_png(const std::wstring& path, const Pixels& pixels, bool alpha);

// Scales to width x height (the Fant filter: an area average when shrinking, smooth when enlarging).
Pixels resize(const Pixels& pixels, int width, int height);

} // namespace platform
