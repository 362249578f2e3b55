// The one pixel buffer of the program: bitmaps read back from the display, pictures read from files,
// scaled and written, and the opaque picture made of a display bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace logic {

// width x height pixels of four bytes each, in the order blue, green, red and a fourth byte; top row
// first, rows back to back. The fourth byte is the alpha of a picture; in the bits of a display bitmap
// it is whatever the driver left there, and a display of fewer than 32 bits per pixel gives fewer
// bytes than width x height x 4.
struct pixel_buffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};

// An opaque colour picture: its alpha is always 255, so it holds exactly the red, green and blue of
// each pixel. Takes bits as BGRX pixels, four bytes each, top row first, rows of width x 4 bytes back to
// back; the fourth byte carries no meaning and is dropped. Bytes past width x height x 4 are ignored. Gives
// nothing when the size is not positive, or when bits is shorter than the picture needs (the bits of
// a display with fewer than 32 bits per pixel).
std::optional<pixel_buffer> rgb_from_bgrx(std::span<const std::uint8_t> bits, int width, int height);

} // namespace logic
