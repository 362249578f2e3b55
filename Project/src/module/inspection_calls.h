// The system calls of the window picker and the icon capture, gathered in one table so that a test can
// make any single step fail; the program itself never changes them.
#pragma once
#include <cstdint>
#include <string>

#include "Project/platform/handle_types.h"
#include "Project/platform/icon_capture.h"
#include "Project/platform/process_info.h"
#include "Project/platform/types.h"
#include "Project/platform/window_query.h"

namespace module {

struct InspectionCalls {
    platform::point (*cursor_position)() = platform::cursor_position;
    HWND (*window_from_point)(platform::point) = platform::window_from_point;
    std::wstring (*window_text)(HWND) = platform::window_text;
    std::wstring (*class_name)(HWND) = platform::class_name;
    platform::window_owner (*window_thread_process_id)(HWND) = platform::window_thread_process_id;
    platform::process (*open_process)(std::uint32_t) = platform::open_process;
    platform::process_list (*read_process_list)() = platform::read_process_list;
    std::wstring (*process_name)(const platform::process_list&, std::uint32_t) = platform::process_name;
    std::wstring (*process_image_path)(std::uint32_t) = platform::process_image_path;
    double (*process_memory_percent)(std::uint32_t) = platform::process_memory_percent;
    unsigned long (*process_thread_count)(const platform::process_list&,
                                          std::uint32_t) = platform::process_thread_count;
    platform::rect (*window_rect)(HWND) = platform::window_rect;
    logic::pixel_buffer (*capture_exe_icon)(const std::wstring&, int) = platform::capture_exe_icon;
};

inline InspectionCalls inspection_calls;

} // namespace module
