#pragma once
// How many HTTP transfers may hold a connection at once. Each connection is a descriptor,
// and the process shares its descriptor limit with its windows, files and local servers:
// past the cap, transfers wait for a free connection instead of failing to open a socket.
#include <cstddef>
#include <cstdint>

namespace kestrolune::http {

// A quarter of the soft limit of open files, within [4, 256].
std::size_t connection_cap(std::uint64_t soft_descriptor_limit);
// The cap for this process's current soft limit.
std::size_t connection_cap_of_process();

}  // namespace kestrolune::http
