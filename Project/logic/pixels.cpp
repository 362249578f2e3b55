// The BGRX-to-RGB conversion of captured icon bits.
#include "Project/logic/pixels.h"

#include <limits>

namespace logic {

std::optional<pixel_buffer> rgb_from_bgrx(std::span<const std::uint8_t> bits, int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    // Both factors are positive ints, so the product of the two fits in 64 bits; only the byte
    // count can pass what a size_t holds on a 32-bit build.
    const unsigned long long pixel_count =
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (pixel_count > std::numeric_limits<std::size_t>::max() / 4) return std::nullopt;
    const std::size_t needed = static_cast<std::size_t>(pixel_count) * 4;
    if (bits.size() < needed) return std::nullopt;

    pixel_buffer picture;
    picture.width = width;
    picture.height = height;
    picture.bgra.assign(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(needed));
    // The fourth byte of a display bitmap is whatever the driver left there, often 0: it must not
    // become transparency when the picture is scaled or written.
    for (std::size_t i = 3; i < needed; i += 4)
        picture.bgra[i] = 0xFF;
    return picture;
}

} // namespace logic
