// Counts the threads of this process from a snapshot of the system's threads.
#include "Project/platform/process_threads.h"

#include <windows.h>
#include <tlhelp32.h>

#include "Project/platform/error.h"
#include "Project/platform/handles.h"

namespace platform {

unsigned long long running_thread_count() {
    const unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) throw_last_error("CreateToolhelp32Snapshot");
    const DWORD self = GetCurrentProcessId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    unsigned long long count = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == self) ++count;
    return count;
}

} // namespace platform
