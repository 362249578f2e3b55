// The processor time of another process as the system itself counts it, for benchmarks.
//
// Under Wine, GetProcessTimes on another process does not follow what that process spends; the
// count is that of the process's Unix process in /proc, found by its command line (which reads
// Z:\...\program.exe) and by its start after the meter was made. On Windows it is GetProcessTimes.
#pragma once
#include <windows.h>

#include <map>
#include <optional>
#include <string>

namespace support {

class ProcessorTimeMeter {
  public:
    // Made just before the program is started: only a process started after this moment is taken.
    explicit ProcessorTimeMeter(std::wstring program_path);

    // Once the program runs: finds its record. False, with why() saying so, when the system reports
    // nothing that can be trusted (no /proc, no single matching process).
    bool attach(HANDLE process);

    // Seconds of processor time, user and system together, used so far; null when not measured.
    std::optional<double> seconds() const;
    // The same by thread, where the system counts threads (under Wine; empty otherwise), by the
    // thread's Unix ID.
    std::map<std::wstring, double> thread_seconds() const;

    // Where the figure comes from, or why there is none.
    const std::string& why() const noexcept { return why_; }

  private:
    std::wstring program_;
    std::wstring proc_dir_;                // Z:\proc\<pid> under Wine, once attached
    unsigned long long started_after_ = 0; // boot ticks (1/100 s) before the program's start
    HANDLE process_ = nullptr;
    bool wine_ = false;
    bool attached_ = false;
    std::string why_;
};

} // namespace support
