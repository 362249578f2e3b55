// The window-information panel "窗口信息", the window picker bound to its finder, and the capture of
// the inspected executable's icon.
#include "Project/src/module/window_information.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "Project/gui/gui.h"
#include "Project/logic/pixels.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/image_file.h"
#include "Project/platform/window_query.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"
#include "Project/src/module/inspection_calls.h"
#include "Project/src/module/inspection_fields.h"
#include "Project/src/module/position_group.h"

namespace module {
namespace {

const std::wstring key_picture = L"./Project/static/key.png";
const std::wstring key_copy = L"./Project/static/key_temp.png";
const std::wstring placeholder_picture = L"./Project/static/picture.png";
const std::wstring placeholder_copy = L"./Project/static/picture_temp.png";
const std::wstring icon_file = L"./Project/static/icon.png";

// A picker run happens at every pointer motion of a drag: it waits for a picture file that another
// program holds no longer than this, read and write each, and then shows the placeholder.
constexpr std::chrono::milliseconds drag_patience{20};

// Stretches a picture to a square of side pixels, whatever its proportions, and writes it as PNG.
void write_square_copy(const std::wstring& from, const std::wstring& to, int side) {
    platform::write_png(to, platform::resize(platform::read_image_file(from), side, side),
                        platform::Alpha::kept);
}

// The user sees at once which of several nested windows the fields describe. The frame is no step of
// the picker: whatever becomes of it, the run goes on, and without a rectangle it is hidden.
void frame_shown_window(HWND handle) noexcept {
    if (!picker_shows_frame) return;
    try {
        if (!pointer_frame) pointer_frame = std::make_unique<toolkit::ScreenFrame>();
        const int thickness = std::max(2, static_cast<int>(3 * Store::screen_scale_rate));
        pointer_frame->show_around(platform::window_rect(handle), thickness);
    } catch (...) {
        if (pointer_frame) pointer_frame->hide();
    }
}

toolkit::TextVar& field(const wchar_t* name) {
    if (window_information_vars == nullptr)
        throw std::logic_error("the window-information panel does not exist");
    return *window_information_vars->at(name);
}

} // namespace

void window_information_module() {
    const double rate = Store::screen_scale_rate;
    toolkit::Group& frame = Store::root->set_init_labelframe(L"窗口信息", 272, 144, 504, 272);
    auto panel = std::make_unique<GUI>(frame, *Store::root);
    // The first label stands at x 11, the rest of its column at 12.
    panel->set_label({
        {L"窗口句柄", {{"x", 11}, {"y", 12}}},
        {L"窗口类名", {{"x", 160}, {"y", 12}}},
        {L"窗口标题", {{"x", 12}, {"y", 52}}},
        {L"线程ID", {{"x", 12}, {"y", 92}}},
        {L"进程ID", {{"x", 168}, {"y", 92}}},
        {L"进程名称", {{"x", 12}, {"y", 132}}},
        {L"进程路径", {{"x", 12}, {"y", 172}}},
        // Named for CPU, the field beside it shows the memory percent.
        {L"CPU用量", {{"x", 12}, {"y", 212}}},
        {L"线程数", {{"x", 330}, {"y", 212}}},
    });
    panel->set_entry({
        {{"x", 72}, {"y", 8}, {"width", 80}, {"var", L"var_hwnd"}},
        {{"x", 220}, {"y", 8}, {"width", 240}, {"var", L"var_clsname"}},
        {{"x", 72}, {"y", 48}, {"width", 388}, {"var", L"var_title"}},
        {{"x", 72}, {"y", 88}, {"width", 80}, {"var", L"var_thread_id"}},
        {{"x", 220}, {"y", 88}, {"width", 92}, {"var", L"var_process_id"}},
        {{"x", 72}, {"y", 128}, {"width", 240}, {"var", L"var_process"}},
        {{"x", 72}, {"y", 168}, {"width", 388}, {"var", L"var_p_bin"}},
        {{"x", 72}, {"y", 208}, {"width", 244}, {"var", L"var_mem_percent"}},
        {{"x", 380}, {"y", 208}, {"width", 80}, {"var", L"var_num_threads"}},
    });
    window_information_vars = &panel->get_local_vars();
    panels.window_information_group = std::move(panel);

    const toolkit::colour grey = toolkit::colour_from_name(L"grey");

    // The canvas items are in layout units like everything else; the toolkit takes pixels. Both
    // canvases have a border of -3 pixels, which draws nothing: a canvas of the toolkit has none.
    toolkit::Canvas& finder = frame.add_canvas(48.5 * rate, 48.5 * rate, toolkit::Cursor::target);
    finder.add_rectangle(2 * rate, 2 * rate, 42 * rate, 42 * rate, grey);
    write_square_copy(key_picture, key_copy, static_cast<int>(32 * rate));
    image_file = std::make_unique<toolkit::Image>(key_copy);
    finder.add_image(*image_file, 23 * rate, 23 * rate);
    finder.place(408 * rate, 100 * rate);
    finder.on_drag_motion(window_information_show_menu);
    // While the finder is held no new click goes out: every window it passes over becomes the target on
    // its way, Kestrova's own buttons among them, and a click there would end the drag or press them.
    finder.on_drag_start([] { Store::picking = true; });
    // The frame lasts as long as the drag.
    finder.on_drag_end([] {
        Store::picking = false;
        pointer_frame.reset();
    });
    finder_canvas = &finder;

    toolkit::Canvas& icon = frame.add_canvas(65 * rate, 65 * rate, toolkit::Cursor::arrow);
    write_square_copy(placeholder_picture, placeholder_copy, static_cast<int>(44 * rate));
    image_file2 = std::make_unique<toolkit::Image>(placeholder_copy);
    icon.add_image(*image_file2, 29 * rate, 29 * rate);
    // Drawn over the picture, framing it.
    icon.add_rectangle(2 * rate, 2 * rate, 55 * rate, 55 * rate, grey);
    icon.place(332 * rate, 92 * rate);
    icon_canvas = &icon;
}

void window_information_show_menu() {
    try {
        const InspectionCalls& calls = inspection_calls;
        // Each field changes right after its own query, so a run that fails halfway shows what it
        // learnt up to there beside what earlier runs left.
        const platform::point position = calls.cursor_position();
        // The window under the pointer, a child control included: that is what gets clicked. Over a
        // group box it is the control inside the frame that the user points at, not the frame.
        const HWND handle = calls.window_from_point(position);
        show(field(L"var_hwnd"), handle);
        frame_shown_window(handle);
        show(field(L"var_title"), calls.window_text(handle));
        show(field(L"var_clsname"), calls.class_name(handle));
        const platform::window_owner owner = calls.window_thread_process_id(handle);
        show(field(L"var_thread_id"), static_cast<long long>(owner.thread_id));
        // Held to the end of the run, and kept with the target: while it is open, no other process
        // can get this ID.
        platform::process process = calls.open_process(owner.process_id);
        show(field(L"var_process_id"), static_cast<long long>(owner.process_id));
        // One list gives the name and, at its own step, the thread count; the name needs no path, so
        // a process that refuses its path query still shows it.
        const platform::process_list processes = calls.read_process_list();
        show(field(L"var_process"), calls.process_name(processes, owner.process_id));
        std::wstring path = calls.process_image_path(owner.process_id);
        show(field(L"var_p_bin"), path);
        show(field(L"var_mem_percent"), calls.process_memory_percent(owner.process_id));
        show(field(L"var_num_threads"),
             static_cast<long long>(calls.process_thread_count(processes, owner.process_id)));

        position_group_show_menu(handle, position);
        get_exe_icon(path);

        // The point goes with the target: a click "at the picked point" lands where this window was
        // picked, in its own client coordinates.
        const platform::point picked = platform::client_point(handle, position);
        store_target(handle, std::move(path), owner.process_id, std::move(process), picked);
        show_pick_point(picked);
    } catch (...) {
        // A window or process that goes away mid-run, or refuses a query, ends the run silently: this
        // runs on every pointer motion of a drag.
        platform::debug_failure(L"window_information_show_menu (a picker run)");
    }
}

void get_exe_icon(const std::wstring& exe_path) {
    if (!image_file2) throw std::logic_error("get_exe_icon: the icon picture does not exist");
    try {
        const double rate = Store::screen_scale_rate;
        const logic::pixel_buffer captured =
            inspection_calls.capture_exe_icon(exe_path, static_cast<int>(32 * rate));
        const std::optional<logic::pixel_buffer> picture =
            logic::rgb_from_bgrx(captured.bgra, captured.width, captured.height);
        if (!picture) throw std::runtime_error("get_exe_icon: the display's bitmap is not 32 bits per pixel");
        const int side = static_cast<int>(44 * rate);
        platform::write_png(icon_file, platform::resize(*picture, side, side), platform::Alpha::dropped,
                            drag_patience);
        image_file2->load(icon_file, drag_patience);
        return;
    } catch (...) {
        // Any failure of the capture shows the placeholder instead.
        platform::debug_failure(L"get_exe_icon");
    }
    // Not caught here: without its placeholder the capture has failed for the picker too.
    image_file2->load(placeholder_copy, drag_patience);
}

} // namespace module
