// Process facts through the documented Win32 calls that a limited-information handle allows.
#include "Project/platform/process_info.h"

#include <windows.h>
// Version 2 binds GetProcessMemoryInfo to kernel32's K32GetProcessMemoryInfo: no psapi.dll to link.
#define PSAPI_VERSION 2
#include <psapi.h>
#include <tlhelp32.h>

#include <utility>

#include "Project/platform/error.h"
#include "Project/platform/handles.h"

namespace platform {

process::process(process&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), id_(std::exchange(other.id_, 0)) {}

process& process::operator=(process&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

process::~process() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

process process::open(std::uint32_t process_id) {
    // OpenProcess fails with NULL, never with INVALID_HANDLE_VALUE.
    HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (handle == nullptr) throw_last_error("OpenProcess");
    process p;
    p.handle_ = handle;
    p.id_ = process_id;
    // A process that has ended stays open-able for as long as anyone holds a handle to it, and its
    // path still reads; it is gone all the same.
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(handle, &exit_code)) throw_last_error("GetExitCodeProcess");
    if (exit_code != STILL_ACTIVE) throw error("OpenProcess", ERROR_INVALID_PARAMETER);
    return p;
}

std::wstring process::image_path() const {
    // Paths can pass MAX_PATH (long-path names, \\?\ prefixes); grow until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(handle_, 0, path.data(), &size)) {
            path.resize(size);
            return path;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_INSUFFICIENT_BUFFER || path.size() >= 0x8000) throw error("QueryFullProcessImageNameW", code);
        path.assign(path.size() * 2, L'\0');
    }
}

std::wstring process::name() const {
    const std::wstring path = image_path();
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

double process::memory_percent() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(handle_, &counters, sizeof counters)) throw_last_error("GetProcessMemoryInfo");
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (!GlobalMemoryStatusEx(&memory)) throw_last_error("GlobalMemoryStatusEx");
    if (memory.ullTotalPhys == 0) throw error("GlobalMemoryStatusEx", ERROR_INVALID_DATA);
    return static_cast<double>(counters.WorkingSetSize) / static_cast<double>(memory.ullTotalPhys) * 100.0;
}

process open_process(std::uint32_t process_id) {
    return process::open(process_id);
}

std::wstring process_name(const process& opened) {
    return opened.name();
}

std::wstring process_image_path(std::uint32_t process_id) {
    return process::open(process_id).image_path();
}

double process_memory_percent(std::uint32_t process_id) {
    return process::open(process_id).memory_percent();
}

unsigned long process_thread_count(std::uint32_t process_id) {
    // CreateToolhelp32Snapshot, unlike OpenProcess, fails with INVALID_HANDLE_VALUE.
    const HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (raw == INVALID_HANDLE_VALUE) throw_last_error("CreateToolhelp32Snapshot");
    const unique_kernel_handle snapshot(raw);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == process_id) return entry.cntThreads;
    }
    const DWORD code = GetLastError();
    // Running off the end of the list is how a process that has ended shows here.
    throw error("Process32NextW", code == ERROR_NO_MORE_FILES ? ERROR_INVALID_PARAMETER : code);
}

} // namespace platform
