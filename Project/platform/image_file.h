// Pictures as pixel buffers, read and written through WIC.
#pragma once
#include <chrono>
#include <string>

#include "Project/logic/pixels.h"

namespace platform {

// How long a read or a write waits for a file that another program holds for a moment (another copy
// of the tool replacing it) before it fails. At start-up, before the window shows, copies started
// together wait for each other this long; while the window answers the user, a call waits only a
// moment of its own choosing. A file that no waiting mends (read-only, a folder) fails at once.
inline constexpr std::chrono::milliseconds start_up_patience{2000};

// Reads any picture that WIC decodes (PNG among them); throws platform::error naming the file.
logic::pixel_buffer read_image_file(const std::wstring& path,
                                    std::chrono::milliseconds patience = start_up_patience);

// What a PNG file keeps of the pixels' alpha: kept, 32-bit BGRA; dropped, 24-bit RGB with no
// transparency channel.
enum class Alpha { kept, dropped };

// Writes a PNG file with or without the alpha channel. An existing file is replaced. Throws
// platform::error naming the file, and std::invalid_argument for a buffer whose size is not
// width x height x 4 bytes.
void write_png(const std::wstring& path, const logic::pixel_buffer& pixels, Alpha alpha,
               std::chrono::milliseconds patience = start_up_patience);

// Scales to width x height (the Fant filter: an area average when shrinking, smooth when enlarging).
// Throws std::invalid_argument for a size that is not positive.
logic::pixel_buffer resize(const logic::pixel_buffer& pixels, int width, int height);

} // namespace platform
