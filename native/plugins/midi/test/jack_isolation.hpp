#pragma once
// Every JACK server and client of a user shares state in /dev/shm (the port metadata
// database, the server registry) and one System V semaphore. A process that left it locked
// (stopped, or killed while it held a lock) hangs every JACK client of the user, the tests'
// own servers included, whatever their names.
#include <string>

namespace kestrolune::midi::test {

// Moves this process (and the servers and clients it starts later) into mount and IPC
// namespaces of its own with an empty /dev/shm, away from that state; the first call does it,
// before the process touches JACK or starts a thread. Answers why not when the system does not
// allow it (no privileges, no user namespaces), or "" when done.
const std::string& isolate_from_shared_jack_state();

// What holds the user's shared JACK state now, one line each, for a message that names it.
std::string describe_shared_jack_state();

}  // namespace kestrolune::midi::test
