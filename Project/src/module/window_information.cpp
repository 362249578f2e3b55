// Window-information panel (to be built).
#include "Project/src/module/window_information.h"

namespace module {

void window_information_module() {}
void window_information_show_menu() {}
void get_exe_icon(const std::wstring&) {}

} // namespace module
