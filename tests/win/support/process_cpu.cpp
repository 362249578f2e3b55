// The processor time of another process as the system counts it: /proc under Wine, GetProcessTimes
// on Windows.
#include "tests/win/support/process_cpu.h"

#include <algorithm>
#include <cwctype>
#include <sstream>
#include <vector>

#include "tests/win/support/support.h"

namespace support {
namespace {

// The kernel counts processor time in /proc in units of USER_HZ, 100 per second on Linux.
constexpr double proc_ticks_per_second = 100.0;

// A /proc file, read to its end: its size reads as 0, so it is read until nothing more comes.
std::optional<std::string> read_whole(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// The fields of a /proc stat line after the command name (which may hold spaces and parentheses):
// fields[0] is field 3 of proc(5), the state.
std::vector<std::string> stat_fields(const std::string& line) {
    std::vector<std::string> fields;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return fields;
    std::istringstream rest(line.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// Field n (1-based, as proc(5) numbers them) of a stat line as a number.
std::optional<unsigned long long> stat_field(const std::vector<std::string>& fields, std::size_t n) {
    if (n < 3 || fields.size() < n - 2) return std::nullopt;
    try {
        return std::stoull(fields[n - 3]);
    } catch (...) {
        return std::nullopt;
    }
}

// utime + stime of a stat file, in ticks.
std::optional<unsigned long long> busy_ticks(const std::wstring& stat_path) {
    const std::optional<std::string> line = read_whole(stat_path);
    if (!line) return std::nullopt;
    const std::vector<std::string> fields = stat_fields(*line);
    const auto user = stat_field(fields, 14), system = stat_field(fields, 15);
    if (!user || !system) return std::nullopt;
    return *user + *system;
}

std::optional<unsigned long long> boot_ticks_now() {
    const std::optional<std::string> uptime = read_whole(L"Z:\\proc\\uptime");
    if (!uptime) return std::nullopt;
    try {
        return static_cast<unsigned long long>(std::stod(*uptime) * proc_ticks_per_second);
    } catch (...) {
        return std::nullopt;
    }
}

// A path compared as Windows compares file names: case and the kind of slash do not count, nor the
// drive letter (Z:\ is the Unix root).
std::wstring comparable(std::wstring path) {
    for (wchar_t& c : path)
        c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
    if (path.size() >= 2 && path[1] == L':') path.erase(0, 2);
    return path;
}

std::wstring widen(const std::string& text) {
    return std::wstring(text.begin(), text.end()); // command lines of these paths are ASCII
}

// The names of the entries of a folder.
std::vector<std::wstring> entries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

double filetime_seconds(const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e7;
}

} // namespace

ProcessorTimeMeter::ProcessorTimeMeter(std::wstring program_path)
    : program_(std::move(program_path)), wine_(running_under_wine()) {
    if (wine_) started_after_ = boot_ticks_now().value_or(0);
}

bool ProcessorTimeMeter::attach(HANDLE process) {
    process_ = process;
    if (!wine_) {
        attached_ = true;
        why_ = "GetProcessTimes";
        return true;
    }
    if (started_after_ == 0) {
        why_ = "no /proc/uptime: the system's count is not readable here";
        return false;
    }
    const std::wstring wanted = comparable(program_);
    std::vector<std::wstring> matches;
    for (const std::wstring& name : entries(L"Z:\\proc")) {
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            continue;
        const std::wstring dir = L"Z:\\proc\\" + name;
        const std::optional<std::string> command = read_whole(dir + L"\\cmdline");
        if (!command || command->empty()) continue;
        const std::wstring first = comparable(widen(command->substr(0, command->find('\0'))));
        if (first.size() < wanted.size() ||
            first.compare(first.size() - wanted.size(), wanted.size(), wanted) != 0)
            continue;
        const std::optional<std::string> stat = read_whole(dir + L"\\stat");
        if (!stat) continue;
        const auto start = stat_field(stat_fields(*stat), 22);
        if (start && *start + 1 >= started_after_) matches.push_back(dir);
    }
    if (matches.size() != 1) {
        why_ = matches.empty()
                   ? "no Unix process of the program found in /proc"
                   : std::to_string(matches.size()) + " Unix processes of the program started meanwhile";
        return false;
    }
    proc_dir_ = matches.front();
    attached_ = true;
    why_ = "/proc/" + std::string(proc_dir_.begin() + 8, proc_dir_.end()) + "/stat (utime + stime, 1/100 s)";
    return true;
}

std::optional<double> ProcessorTimeMeter::seconds() const {
    if (!attached_) return std::nullopt;
    if (!wine_) {
        FILETIME created, exited, kernel, user;
        if (!GetProcessTimes(process_, &created, &exited, &kernel, &user)) return std::nullopt;
        return filetime_seconds(kernel) + filetime_seconds(user);
    }
    const std::optional<unsigned long long> ticks = busy_ticks(proc_dir_ + L"\\stat");
    if (!ticks) return std::nullopt;
    return static_cast<double>(*ticks) / proc_ticks_per_second;
}

std::map<std::wstring, double> ProcessorTimeMeter::thread_seconds() const {
    std::map<std::wstring, double> threads;
    if (!attached_ || !wine_) return threads;
    for (const std::wstring& task : entries(proc_dir_ + L"\\task")) {
        if (task == L"." || task == L"..") continue;
        if (const auto ticks = busy_ticks(proc_dir_ + L"\\task\\" + task + L"\\stat"))
            threads[task] = static_cast<double>(*ticks) / proc_ticks_per_second;
    }
    return threads;
}

} // namespace support
