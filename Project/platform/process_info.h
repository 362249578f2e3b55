// Facts about a process by its ID: name, executable path, memory use in percent, thread count.
// Every query throws platform::error when the process has ended, refuses access or the system fails.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// A process opened for limited queries (PROCESS_QUERY_LIMITED_INFORMATION), closed with the object.
// Default-constructed it holds nothing.
class process {
  public:
    process() noexcept = default;
    process(const process&) = delete;
    process& operator=(const process&) = delete;
    process(process&& other) noexcept;
    process& operator=(process&& other) noexcept;
    ~process();

    // Looks the process up by its ID; a process that has ended (exit code other than STILL_ACTIVE)
    // counts as not found.
    static process open(std::uint32_t process_id);

    std::uint32_t id() const noexcept { return id_; }
    // The full path of its executable (QueryFullProcessImageNameW, Win32 form).
    std::wstring image_path() const;
    // The file name of its executable: the path after its last separator.
    std::wstring name() const;
    // Its working set as a percentage of the machine's physical memory.
    double memory_percent() const;

  private:
    void* handle_ = nullptr; // HANDLE
    std::uint32_t id_ = 0;
};

// The same as process::open and process::name, as plain functions.
process open_process(std::uint32_t process_id);
std::wstring process_name(const process& opened);

// Each of these looks the process up by its ID anew.
std::wstring process_image_path(std::uint32_t process_id);
double process_memory_percent(std::uint32_t process_id);
// The number of threads of the process, from the system's list of processes.
unsigned long process_thread_count(std::uint32_t process_id);

} // namespace platform
