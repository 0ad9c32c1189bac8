#pragma once
#include <cstddef>

namespace conv {

// Everything the process allocates stays within the memory cap, not only what MuPDF allocates:
// its writable memory (RLIMIT_DATA) is held to the cap, 64 MB for the program and its libraries,
// and the stacks of the threads that actually run (address space reserved, mostly not used).
// maxThreads: the most worker threads the run may start. Returns MuPDF's share of the cap, the
// cap less a share for our own work.
size_t limitProcessMemory(size_t cap, int maxThreads);

// Makes room for one more thread's stack, within what limitProcessMemory allowed for all of
// them. Call it on the thread that starts the worker, before starting it.
void reserveThreadStack();

} // namespace conv
