// Which processes of the system's list descend from the members of a process tree, by the parent IDs
// the list gives and the creation times that prove them.
//
// Tested natively, under the sanitizers, in tests/host/test_process_tree.cpp
// (ProcessTree.TakesTheProcessesCreatedAfterAMemberThatNameItAsTheirParent, a table of lists, and
// ProcessTreeRoot.WithoutTheRootsCreationTimeNothingIsTaken); with real processes through
// platform::end_process_tree (see platform/process_tree.h).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace logic {

// One process as the system's list gives it.
struct listed_process {
    std::uint32_t id = 0;
    std::uint32_t parent = 0;
};

// A process of the tree, with its creation time in the units of the system clock; 0: not known.
struct tree_member {
    std::uint32_t id = 0;
    std::uint64_t created = 0;
};

struct tree_growth {
    // The processes taken into the tree, in the order found: each after the member that started it.
    std::vector<tree_member> added;
    // Whether a process was left for a list read later (see grow_process_tree).
    bool deferred = false;
};

// Adds to tree every listed process that descends from a member, and they in turn, and says which.
// A listed process is a member's child only when it was created after that member, both times known:
// an ID passes to another process once its process has ended, so a process that names as its parent an
// ID that has since gone to a member is no child of it (nor are its own children). created(id) gives a
// candidate's creation time, 0 when it cannot be told (gone, or refused); it is asked only about
// processes whose listed parent is a member, once each. A process created at or after read_at, when
// the list was read, may hold the ID of a listed process that ended after the reading: it is left for a
// later list, and the result says so.
tree_growth grow_process_tree(std::vector<tree_member>& tree, const std::vector<listed_process>& listed,
                              std::uint64_t read_at,
                              const std::function<std::uint64_t(std::uint32_t)>& created);

} // namespace logic
