// Process facts through the documented Win32 calls that a limited-information handle allows.
#include "Project/platform/process_info.h"

#include <windows.h>
// Version 2 binds GetProcessMemoryInfo to kernel32's K32GetProcessMemoryInfo: no psapi.dll to link.
#define PSAPI_VERSION 2
#include <psapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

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
        if (code != ERROR_INSUFFICIENT_BUFFER || path.size() >= 0x8000)
            throw error("QueryFullProcessImageNameW", code);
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
    // One query of the system's process list, as the Toolhelp snapshot makes internally, without the
    // copy into a snapshot section: a third of the cost under Wine, where it is the dearest query of
    // a picker run. ntdll is in every process, so it is looked up rather than linked.
    using query_function = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<query_function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) throw_last_error("GetProcAddress(NtQuerySystemInformation)");

    // Kept between calls: the list is read at every pointer motion of a drag.
    thread_local std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status =
            query(SystemProcessInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == static_cast<NTSTATUS>(0xC0000004L)) { // STATUS_INFO_LENGTH_MISMATCH
            // Processes can start between two calls: some room to spare.
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 16 * 1024));
            continue;
        }
        if (status < 0) throw error("NtQuerySystemInformation", static_cast<unsigned long>(status), true);
        break;
    }
    std::size_t offset = 0;
    while (offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= buffer.size()) {
        const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + offset);
        if (static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(entry->UniqueProcessId)) ==
            process_id)
            return entry->NumberOfThreads;
        if (entry->NextEntryOffset == 0) break;
        offset += entry->NextEntryOffset;
    }
    // Not in the list: the process has ended.
    throw error("NtQuerySystemInformation", ERROR_INVALID_PARAMETER);
}

} // namespace platform
