// Pictures as pixel buffers, read and written through WIC.
#pragma once
#include <string>

#include "Project/logic/pixels.h"

namespace platform {

// Reads any picture that WIC decodes (PNG among them); throws platform::error naming the file.
logic::pixel_buffer read_image_file(const std::wstring& path);

// Writes a PNG file: with alpha, 32-bit BGRA; without, 24-bit RGB with no transparency channel.
// An existing file is replaced. Throws platform::error naming the file, and std::invalid_argument for
// a buffer whose size is not width x height x 4 bytes.
void write_png(const std::wstring& path, const logic::pixel_buffer& pixels, bool alpha);

// Scales to width x height (the Fant filter: an area average when shrinking, smooth when enlarging).
// Throws std::invalid_argument for a size that is not positive.
logic::pixel_buffer resize(const logic::pixel_buffer& pixels, int width, int height);

} // namespace platform
