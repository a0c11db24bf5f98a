#pragma once
// How many HTTP transfers may hold a connection at once. Each connection is a descriptor,
// and the process shares its descriptor limit with its windows, files and local servers:
// past the cap, transfers wait for a free connection instead of failing to open a socket.
// Transfers to one origin have a far smaller cap of their own, so that a server that never
// answers cannot hold the connections every other request needs.
#include <cstddef>
#include <cstdint>

namespace kestrolune::http {

// As many as a browser opens to one host at once.
inline constexpr std::size_t kConnectionsPerOrigin = 6;

// A quarter of the soft limit of open files, at least 4 and at most 4096.
std::size_t connection_cap(std::uint64_t soft_descriptor_limit);
// The cap for this process's current soft limit (read when the HTTP state is made, after
// the host has raised its limit as far as it may).
std::size_t connection_cap_of_process();

}  // namespace kestrolune::http
