// Icon capture through ExtractIconExW and a memory device context.
#include "Project/platform/icon_capture.h"

#include <windows.h>
#include <shellapi.h>

#include <climits>

#include "Project/platform/error.h"
#include "Project/platform/handles.h"

namespace platform {

logic::pixel_buffer capture_exe_icon(const std::wstring& exe_path, int size) {
    // Declared first so that they go last, after the device contexts and the bitmap.
    unique_icon large;
    {
        HICON large_out = nullptr;
        HICON small_out = nullptr;
        const UINT extracted = ExtractIconExW(exe_path.c_str(), 0, &large_out, &small_out, 1);
        // Only the count says whether the outputs hold icons: on failure Wine leaves garbage in them,
        // and destroying that would destroy some other icon of the process.
        if (extracted == 0 || extracted == UINT_MAX)
            throw error("ExtractIconExW", "no icon could be extracted from the file");
        large.reset(large_out);
        // The small icon is never drawn; it goes before anything else is made.
        const unique_icon small(small_out);
        if (!large || !small) throw error("ExtractIconExW", "the file gave no large and small icon");
    }

    const window_dc screen(nullptr);
    if (!screen) throw error("GetDC", "no device context for the screen");
    const unique_bitmap bitmap(CreateCompatibleBitmap(screen.get(), size, size));
    // Neither call sets a last error when it fails.
    if (!bitmap) throw error("CreateCompatibleBitmap", "no bitmap for the screen's format");
    const unique_dc memory(CreateCompatibleDC(screen.get()));
    if (!memory) throw error("CreateCompatibleDC", "no memory device context");
    // Declared after the memory DC so that the bitmap is selected out before the DC is deleted, and
    // the DC deleted before the bitmap.
    const select_object selected(memory.get(), bitmap.get());
    if (!selected.ok()) throw error("SelectObject", "the bitmap could not be selected");

    if (!DrawIcon(memory.get(), 0, 0, large.get())) throw_last_error("DrawIcon");

    BITMAP description{};
    if (GetObjectW(bitmap.get(), sizeof description, &description) != sizeof description)
        throw error("GetObjectW", "the bitmap could not be described");
    logic::pixel_buffer out;
    out.width = description.bmWidth;
    out.height = description.bmHeight;
    const LONG byte_count = description.bmWidthBytes * description.bmHeight;
    if (byte_count <= 0) throw error("GetObjectW", "the bitmap has no bits");
    out.bgra.resize(static_cast<std::size_t>(byte_count));
    const LONG copied = GetBitmapBits(bitmap.get(), byte_count, out.bgra.data());
    if (copied <= 0) throw error("GetBitmapBits", "no bits were copied");
    out.bgra.resize(static_cast<std::size_t>(copied));
    return out;
}

} // namespace platform
