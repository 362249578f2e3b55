// The window-information panel "窗口信息", the window picker and the executable icon capture.
#pragma once
#include <memory>
#include <string>

#include "Project/src/module/panels.h"
#include "Project/toolkit/toolkit.h"

namespace module {

// The panel's names for what it keeps in module::panels: the builder's text variables, the finder
// picture, the icon picture that get_exe_icon reloads, and the two canvases, owned by the panel's group.
inline toolkit::Registry<toolkit::TextVar>*& window_information_vars = panels.window_information_vars;
inline std::unique_ptr<toolkit::Image>& image_file = panels.image_file;
inline std::unique_ptr<toolkit::Image>& image_file2 = panels.image_file2;
inline toolkit::Canvas*& finder_canvas = panels.finder_canvas; // where a drag starts
inline toolkit::Canvas*& icon_canvas = panels.icon_canvas;     // shows image_file2
// Around the window under the pointer while the finder is held; none at other times.
inline std::unique_ptr<toolkit::ScreenFrame>& pointer_frame = panels.pointer_frame;
// Whether a picker run shows that frame: always in the program; a benchmark turns it off to weigh what
// the frame costs a run.
inline bool picker_shows_frame = true;

void window_information_module();
// One run of the window picker, for one pointer motion of a drag from the finder.
void window_information_show_menu();
// Shows the first icon of the executable at exe_path in the icon canvas (and writes it to icon.png),
// or the placeholder when it has none or the capture fails.
void get_exe_icon(const std::wstring& exe_path);

} // namespace module
