// The writer side of the click log, for the fixture programs: opening the log a test made (or making it),
// and appending entries. Also the reading of a whole-number argument that every fixture takes.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

#include "tests/win/support/click_log.h"

namespace support {

// Opens the named log, or creates it when the fixture starts first; nullptr when neither works. The
// mapping lives as long as the process: the view is used until exit.
inline ClickLogHeader* open_click_log(const std::wstring& name) {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(click_log_bytes >> 32),
                                        static_cast<DWORD>(click_log_bytes), name.c_str());
    if (mapping == nullptr) return nullptr;
    auto* header =
        static_cast<ClickLogHeader*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, click_log_bytes));
    if (header == nullptr) return nullptr;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    header->capacity = click_log_capacity;
    header->qpc_frequency = frequency.QuadPart;
    header->magic = ClickLogHeader::magic_value;
    return header;
}

// Appends an entry stamped now. One writer (the fixture's one thread), so a relaxed load of its own count
// is enough; the release store publishes the finished entry.
inline void append_click_entry(ClickLogHeader* log, ClickEntry entry) {
    if (log == nullptr) return;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    entry.qpc = now.QuadPart;
    const std::uint32_t index = log->count.load(std::memory_order_relaxed);
    if (index >= log->capacity) {
        log->dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    click_log_entries(log)[index] = entry;
    log->count.store(index + 1, std::memory_order_release);
}

// A whole decimal number and nothing else.
inline bool parse_int(const wchar_t* text, int& value) {
    wchar_t* end = nullptr;
    const long parsed = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0') return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace support
