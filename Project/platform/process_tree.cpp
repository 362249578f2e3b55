// The tree is found in the system's list of processes (the Toolhelp snapshot gives each process's
// parent ID) and proven with handles: every member is opened before anything is ended, and held until the
// whole tree has been ended, so that no ID of the tree can pass to another process meanwhile. Creation
// times (GetProcessTimes, read through the handle that is kept) tell a real child from a process whose
// parent ID only happens to be that of a member; the search itself is logic::grow_process_tree.
#include "Project/platform/process_tree.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <vector>

#include "Project/logic/process_tree.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"

namespace platform {
namespace {

// A forced end, as taskkill /F gives one: the process did not end by itself.
constexpr UINT forced_exit_code = 1;

// Rounds of looking for processes that members started while the tree was ended. Each round ends what
// the one before found; a tree that keeps growing past this many rounds is left with what it grew last.
constexpr int most_rounds = 16;

constexpr DWORD member_access = PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;

std::uint64_t as_number(const FILETIME& t) noexcept {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

std::uint64_t now() noexcept {
    FILETIME t{};
    GetSystemTimeAsFileTime(&t);
    return as_number(t);
}

// When the process was created, in the units of GetSystemTimeAsFileTime; 0 when it cannot be told.
std::uint64_t created(HANDLE process) noexcept {
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
    return as_number(creation);
}

struct member {
    DWORD id;
    unique_kernel_handle handle;
    std::uint64_t created;
    bool ended = false;
};

std::vector<logic::listed_process> list_processes() {
    unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) throw_last_error("CreateToolhelp32Snapshot");
    std::vector<logic::listed_process> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    return processes;
}

const member* find(const std::vector<member>& tree, DWORD id) noexcept {
    for (const member& m : tree)
        if (m.id == id) return &m;
    return nullptr;
}

// Adds to tree the processes of one reading of the list that descend from a member, each held by the
// handle its creation time was read through. Whether one was left for a later reading.
bool add_descendants(std::vector<member>& tree, const std::vector<logic::listed_process>& processes,
                     std::uint64_t read_at) {
    std::vector<logic::tree_member> known;
    known.reserve(tree.size());
    for (const member& m : tree)
        known.push_back({m.id, m.created});
    std::vector<member> opened;
    const logic::tree_growth growth =
        logic::grow_process_tree(known, processes, read_at, [&](std::uint32_t id) -> std::uint64_t {
            unique_kernel_handle handle(OpenProcess(member_access, FALSE, id));
            // Gone already, or not ours to end.
            if (!handle) return 0;
            const std::uint64_t born = created(handle.get());
            opened.push_back(member{id, std::move(handle), born});
            return born;
        });
    for (const logic::tree_member& added : growth.added)
        for (member& m : opened)
            if (m.id == added.id && m.handle) tree.push_back(std::move(m));
    return growth.deferred;
}

} // namespace

unsigned end_process_tree(const process& root) {
    if (!root.running()) return 0;
    // The held root keeps its ID from passing to another process, so the ID opens this very process.
    unique_kernel_handle root_handle(OpenProcess(member_access, FALSE, root.id()));
    if (!root_handle) throw_last_error("OpenProcess");
    std::vector<member> tree;
    const std::uint64_t root_created = created(root_handle.get());
    tree.push_back(member{root.id(), std::move(root_handle), root_created});

    const DWORD self = GetCurrentProcessId();
    unsigned ended = 0;
    const auto end_found = [&] {
        // In the order found: a parent ends before its children, so it starts no more of them.
        for (member& m : tree) {
            if (m.ended || m.id == self) continue;
            m.ended = true;
            if (WaitForSingleObject(m.handle.get(), 0) == WAIT_TIMEOUT &&
                TerminateProcess(m.handle.get(), forced_exit_code))
                ++ended;
        }
    };
    end_found();
    for (int round = 0; round < most_rounds; ++round) {
        const std::size_t known = tree.size();
        const std::uint64_t read_at = now();
        const bool deferred = add_descendants(tree, list_processes(), read_at);
        end_found();
        if (tree.size() == known && !deferred) break;
        // The clock of creation times may advance in coarse steps: let it pass the deferred ones.
        if (deferred) Sleep(20);
    }
    if (const member* own = find(tree, self)) {
        if (TerminateProcess(own->handle.get(), forced_exit_code)) ++ended;
    }
    return ended;
}

} // namespace platform
