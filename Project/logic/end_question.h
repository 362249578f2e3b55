// What the question before ending the target's process says under its fixed message: what will end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace logic {

// The target as the question finds it: none picked yet, picked but its process has ended since, or
// picked and running.
enum class end_target { none, ended, running };

// The executable's file name: what follows the last backslash or slash of the path, the whole path
// when it has none.
std::wstring_view file_name_of(std::wstring_view path) noexcept;

// The line under "是否关闭该进程？", in the user's words: which program (the executable's file name and
// the process ID) ends, that the programs it started end with it and that unsaved work is lost; or,
// without a running target, that nothing will be ended.
std::wstring end_question_detail(end_target target, std::wstring_view executable_path,
                                 std::uint32_t process_id);

} // namespace logic
