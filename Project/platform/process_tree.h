// Ending a process together with every process it started, and they in turn, as far as they run.
//
// Tested in tests/win/desktop_control.cpp, with real chains of tests/win/fixtures/process_tree.cpp:
// KillTree.EndsThePickedProcessAndItsDescendantsAndNothingElse, Kill.ASlowTaskkillLeavesTheWindowAnswering
// and Kill.ATaskkillThatWorksLeavesTheToolNothingToEnd, and in tests/win/test_control_actions.cpp
// (EndProcessTree.ACallerInTheTreeEndsTheRestAndThenItself); the search itself in
// tests/host/test_process_tree.cpp (see logic/process_tree.h).
#pragma once
#include "Project/platform/process_info.h"

namespace platform {

// Ends the process that root holds and its descendants, each through a handle opened here. A process
// counts as a descendant only when the system lists the process before it in the chain as its parent
// and it was created after that parent: an ID is reused once its process has ended, so a process that
// names as its parent an ID that has since gone to root is no descendant. Processes that descendants
// start while the tree ends are ended as well. The calling process, when it is in the tree, is ended
// last. Nothing happens when root holds no running process. Returns how many processes it ended; throws
// platform::error when the system's list of processes cannot be read.
unsigned end_process_tree(const process& root);

} // namespace platform
