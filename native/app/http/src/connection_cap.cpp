#include "kestrolune/http/connection_cap.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace kestrolune::http {
namespace {

constexpr std::size_t kFloor = 4;
// More connections at once than a graph has any use for (each costs the host memory of its
// own, whatever the descriptor limit); an unlimited descriptor limit must not mean unlimited
// sockets.
constexpr std::size_t kCeiling = 4096;
constexpr std::uint64_t kShare = 4;  // the cap's part of the limit: one in kShare

}  // namespace

std::size_t connection_cap(std::uint64_t soft_descriptor_limit) {
  const std::uint64_t share = soft_descriptor_limit / kShare;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(share, kFloor, kCeiling));
}

std::size_t connection_cap_of_process() {
  rlimit limit{};
  // Unknown: assume the usual desktop default.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return connection_cap(1024);
  return connection_cap(limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : limit.rlim_cur);
}

}  // namespace kestrolune::http
