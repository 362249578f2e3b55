// Draws an executable's first icon into an off-screen bitmap of the display's pixel format and reads
// the bitmap back.
#pragma once
#include <string>

#include "Project/logic/pixels.h"

namespace platform {

// Extracts the icon with index 0 of exe_path (one large and one small icon; the small one is
// destroyed at once), draws the large one at (0, 0) into a bitmap of size x size pixels compatible
// with the screen, and reads that bitmap. The bitmap is not cleared first: what the icon does not
// cover keeps the bitmap's initial content. Throws platform::error for a file without icons or one
// that cannot be read, and for any GDI call that fails. Gives the bitmap as the system describes it
// (BITMAP bmWidth, bmHeight) with its bits as GetBitmapBits gives them: device-dependent, top row
// first. Every icon, device context and bitmap it
// obtains is released before it returns, on every path.
logic::pixel_buffer capture_exe_icon(const std::wstring& exe_path, int size);

} // namespace platform
