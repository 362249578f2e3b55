// Process facts through the documented Win32 calls that a limited-information handle allows, and the
// system's list of processes for what it gives without opening the process.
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

#include "Project/logic/replaceable.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"

namespace platform {
namespace {

std::wstring query_full_image_name(void* handle) {
    // Paths can pass MAX_PATH (long-path names, \\?\ prefixes); grow until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(path.size());
        if (QueryFullProcessImageNameW(handle, 0, path.data(), &size)) {
            path.resize(size);
            return path;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_INSUFFICIENT_BUFFER || path.size() >= 0x8000)
            throw error("QueryFullProcessImageNameW", code);
        path.assign(path.size() * 2, L'\0');
    }
}

logic::replaceable<image_path_query> current_image_path_query{&query_full_image_name};

// OpenProcess fails with NULL, never with INVALID_HANDLE_VALUE. For an ID that no process has, it
// reports ERROR_INVALID_PARAMETER, a code that names the argument rather than the process.
unique_kernel_handle open_by_id(DWORD access, std::uint32_t process_id) {
    unique_kernel_handle handle(OpenProcess(access, FALSE, process_id));
    if (!handle) {
        const DWORD code = GetLastError();
        if (code == ERROR_INVALID_PARAMETER) throw process_ended("OpenProcess", process_id);
        throw error("OpenProcess", code);
    }
    return handle;
}

// A process opened for the queries that need more than its identity; it must still run.
unique_kernel_handle open_for_query(std::uint32_t process_id) {
    unique_kernel_handle handle = open_by_id(PROCESS_QUERY_LIMITED_INFORMATION, process_id);
    // A process that has ended stays open-able for as long as anyone holds a handle to it (the tool
    // itself holds one to its target), and its path still reads; it is gone all the same.
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(handle.get(), &exit_code)) throw_last_error("GetExitCodeProcess");
    if (exit_code != STILL_ACTIVE) throw process_ended("GetExitCodeProcess", process_id);
    return handle;
}

} // namespace

// The ID travels with the handle: a moved-from process holds neither.
process::process(process&& other) noexcept
    : handle_(std::move(other.handle_)), id_(std::exchange(other.id_, 0)) {}

process& process::operator=(process&& other) noexcept {
    if (this != &other) {
        handle_ = std::move(other.handle_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

process process::open(std::uint32_t process_id) {
    process p;
    p.handle_.reset(open_by_id(SYNCHRONIZE, process_id).release());
    p.id_ = process_id;
    // An ended process can still be opened while anyone holds a handle to it: signalled, it is gone.
    const DWORD state = WaitForSingleObject(p.handle_.get(), 0);
    if (state == WAIT_FAILED) throw_last_error("WaitForSingleObject");
    if (state != WAIT_TIMEOUT) throw process_ended("WaitForSingleObject", process_id);
    return p;
}

process process::adopt(void* handle, std::uint32_t process_id) noexcept {
    process p;
    p.handle_.reset(handle);
    p.id_ = process_id;
    return p;
}

bool process::wait_for_end(unsigned long milliseconds) const noexcept {
    return !handle_ || WaitForSingleObject(handle_.get(), milliseconds) == WAIT_OBJECT_0;
}

process process::duplicate() const {
    process copy;
    if (!handle_) return copy;
    HANDLE duplicated = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle_.get(), GetCurrentProcess(), &duplicated, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw_last_error("DuplicateHandle");
    return adopt(duplicated, id_);
}

bool process::running() const noexcept {
    return handle_ && WaitForSingleObject(handle_.get(), 0) == WAIT_TIMEOUT;
}

process_list process_list::read() {
    // One query of the system's process list, as the Toolhelp snapshot makes internally, without the
    // copy into a snapshot section: a third of the cost under Wine, where it is the dearest query of
    // a picker run. ntdll is in every process, so it is looked up rather than linked.
    using query_function = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<query_function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) throw_last_error("GetProcAddress(NtQuerySystemInformation)");

    // The list is read at every pointer motion of a drag: start at the size that served last time.
    thread_local std::size_t served = std::size_t{64} * 1024;
    process_list list;
    list.records_.resize(served);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = query(SystemProcessInformation, list.records_.data(),
                                      static_cast<ULONG>(list.records_.size()), &needed);
        if (status == static_cast<NTSTATUS>(0xC0000004L)) { // STATUS_INFO_LENGTH_MISMATCH
            // Processes can start between two calls: some room to spare.
            list.records_.resize(std::max<std::size_t>(list.records_.size() * 2, needed + 16 * 1024));
            continue;
        }
        if (status < 0) throw error("NtQuerySystemInformation", static_cast<unsigned long>(status), true);
        break;
    }
    served = list.records_.size();
    return list;
}

const void* process_list::find(std::uint32_t process_id) const {
    std::size_t offset = 0;
    while (!records_.empty() && offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= records_.size()) {
        const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(records_.data() + offset);
        if (static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(entry->UniqueProcessId)) ==
            process_id)
            return entry;
        if (entry->NextEntryOffset == 0) break;
        offset += entry->NextEntryOffset;
    }
    // Not in the list: the process has ended.
    throw process_ended("NtQuerySystemInformation", process_id);
}

std::wstring process_list::name(std::uint32_t process_id) const {
    const auto* entry = static_cast<const SYSTEM_PROCESS_INFORMATION*>(find(process_id));
    // The system's idle process has no name: its buffer is null.
    if (entry->ImageName.Buffer == nullptr) return {};
    return std::wstring(entry->ImageName.Buffer, entry->ImageName.Length / sizeof(wchar_t));
}

unsigned long process_list::thread_count(std::uint32_t process_id) const {
    return static_cast<const SYSTEM_PROCESS_INFORMATION*>(find(process_id))->NumberOfThreads;
}

process open_process(std::uint32_t process_id) {
    return process::open(process_id);
}

process_list read_process_list() {
    return process_list::read();
}

std::wstring process_name(const process_list& processes, std::uint32_t process_id) {
    return processes.name(process_id);
}

unsigned long process_thread_count(const process_list& processes, std::uint32_t process_id) {
    return processes.thread_count(process_id);
}

std::wstring process_image_path(std::uint32_t process_id) {
    return current_image_path_query(open_for_query(process_id).get());
}

double process_memory_percent(std::uint32_t process_id) {
    const unique_kernel_handle handle = open_for_query(process_id);
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(handle.get(), &counters, sizeof counters))
        throw_last_error("GetProcessMemoryInfo");
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (!GlobalMemoryStatusEx(&memory)) throw_last_error("GlobalMemoryStatusEx");
    if (memory.ullTotalPhys == 0) throw error("GlobalMemoryStatusEx", "no physical memory reported");
    return static_cast<double>(counters.WorkingSetSize) / static_cast<double>(memory.ullTotalPhys) * 100.0;
}

unsigned long process_thread_count(std::uint32_t process_id) {
    return process_list::read().thread_count(process_id);
}

image_path_query replace_image_path_query(image_path_query query) noexcept {
    return current_image_path_query.replace(query);
}

} // namespace platform
