// Facts about a process by its ID: name, executable path, memory use in percent, thread count, and
// the process held by its identity rather than only by its number.
// Every query throws platform::process_ended when the process has ended, and platform::error when it
// refuses access or the system fails.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Project/platform/owner.h"

namespace platform {

// A process held by its identity: opened with SYNCHRONIZE alone, the least right that tells whether
// it still runs. While the object lives the system gives its ID to no other process, so the ID it
// holds names this process and no later one. Closed with the object; default-constructed it holds
// nothing.
class process {
  public:
    process() noexcept = default;
    process(process&& other) noexcept;
    process& operator=(process&& other) noexcept;

    // Looks the process up by its ID; a process that has ended counts as not found.
    static process open(std::uint32_t process_id);
    // Takes over a process handle that the caller owns (one with at least SYNCHRONIZE), with its ID.
    static process adopt(void* handle, std::uint32_t process_id) noexcept;

    std::uint32_t id() const noexcept { return id_; }
    // Whether the process still runs; an empty object holds none that does.
    bool running() const noexcept;
    // Waits up to milliseconds for the process to end: whether it has ended (an empty object holds
    // none that runs). A wait that fails counts as not ended.
    bool wait_for_end(unsigned long milliseconds) const noexcept;
    // A second hold on the same process, for another thread to keep. Throws platform::error.
    process duplicate() const;

  private:
    unique_kernel_handle handle_;
    std::uint32_t id_ = 0;
};

// The system's list of processes at one moment. One read gives the image name and the thread count
// of every process, without opening any of them. Default-constructed it lists none.
class process_list {
  public:
    static process_list read();

    // The file name of the process's executable as the system lists it ("notepad.exe"); it needs no
    // query of the process itself, so a process that refuses its path query has a name too.
    std::wstring name(std::uint32_t process_id) const;
    unsigned long thread_count(std::uint32_t process_id) const;

  private:
    // The process's record; throws when the list has none (the process has ended).
    const void* find(std::uint32_t process_id) const;
    std::vector<unsigned char> records_;
};

// The same as process::open and the list's look-ups, as plain functions.
process open_process(std::uint32_t process_id);
process_list read_process_list();
std::wstring process_name(const process_list& processes, std::uint32_t process_id);
unsigned long process_thread_count(const process_list& processes, std::uint32_t process_id);

// Each of these looks the process up by its ID anew.
// The full path of its executable (QueryFullProcessImageNameW, Win32 form).
std::wstring process_image_path(std::uint32_t process_id);
// Its working set as a percentage of the machine's physical memory.
double process_memory_percent(std::uint32_t process_id);
// The number of its threads, from a list of its own.
unsigned long process_thread_count(std::uint32_t process_id);

// How the full path of a process's executable is read, from a handle with limited query rights:
// QueryFullProcessImageNameW unless replaced. A test puts a failing query here to stand for a process
// that refuses it, as a protected one does; the previous query is returned so that it can be put back.
using image_path_query = std::wstring (*)(void* process_handle);
image_path_query replace_image_path_query(image_path_query query) noexcept;

} // namespace platform
