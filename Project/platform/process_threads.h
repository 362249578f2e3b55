// How many threads of this process are running.
#pragma once

namespace platform {

// The threads of the current process that exist now, the calling thread included.
unsigned long long running_thread_count();

} // namespace platform
