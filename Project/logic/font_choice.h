// Font sizes for the layout's own DPI, and the order in which faces are tried for Chinese text.
#pragma once
#include <string>
#include <vector>

namespace logic {

// The layout is drawn for 96 x rate DPI, whatever DPI the display reports (they disagree under Wine,
// and on Windows when a program is made DPI-aware from its start by its compatibility settings).

// The LOGFONT height of the label font: 9 points at 96 x rate DPI, that is 12 x rate pixels of
// character height, rounded to the nearest pixel; negative, as LOGFONT gives a character height.
long label_font_height(double rate);

// A LOGFONT height made for made_for_dpi, rescaled to 96 x rate DPI and rounded to the nearest
// pixel, half away from zero; the sign is kept. A DPI of 0 or less leaves the height as it is.
long rescale_font_height(long height, int made_for_dpi, double rate);

// The faces to try for Chinese text, best first: the preferred faces among the installed ones, in
// the order of preference (the faces Windows ships lead), then the other installed faces in the order
// given. Vertical faces (names beginning with '@') are left out; each face appears once. Latin
// letters of face names compare without case, as GDI compares them.
std::vector<std::wstring> chinese_face_order(const std::vector<std::wstring>& installed);

// The preference list itself, best first.
const std::vector<std::wstring>& preferred_chinese_faces();

} // namespace logic
