#pragma once

namespace kestrolune::app {

// Lets large blocks (texts from local clients, scripts for the page, HTTP bodies) go back to
// the system as soon as they are freed. The C library otherwise raises its threshold for
// blocks of their own after freeing the first one, and later large blocks then come from its
// per-thread heaps, which keep their peak resident: after a flood of large texts the host
// stayed hundreds of MiB larger long after what it had held was gone.
void return_large_blocks_to_system();

}  // namespace kestrolune::app
