// Which installed faces show a text: the faces of the Chinese character sets, and glyph checks that
// count GDI's font linking as Windows and Wine draw with it.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct installed_face {
    std::wstring name;
    BYTE charset = DEFAULT_CHARSET;
};

// The faces installed for simplified (GB2312) and then traditional (Big5) Chinese, each once, in the
// order the system enumerates them; vertical faces ('@' names) are left out.
std::vector<installed_face> chinese_faces();

// Whether a font made from logfont draws every character of text with a real glyph: from the face
// GDI selects for it, or from a face that the system links to that face for missing characters
// (HKLM\...\FontLink\SystemLink). Characters below U+0020 are not looked at.
bool font_shows(const LOGFONTW& logfont, std::wstring_view text);

} // namespace platform
