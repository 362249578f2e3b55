// Pixel buffers read back from a device-dependent bitmap, turned into an opaque picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace logic {

// An opaque colour picture of width x height pixels, stored as 32-bit blue, green, red, alpha with the
// alpha byte always 255, so it holds exactly the red, green and blue of each pixel; top row first.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
};

// Takes bits as BGRX pixels, four bytes each, top row first, rows of width x 4 bytes back to back; the
// fourth byte carries no meaning and is dropped. Bytes past width x height x 4 are ignored. Gives
// nothing when the size is not positive, or when bits is shorter than the picture needs (the bits of
// a display with fewer than 32 bits per pixel).
std::optional<RgbPicture> rgb_from_bgrx(std::span<const std::uint8_t> bits, int width, int height);

} // namespace logic
