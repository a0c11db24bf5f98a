/*
 * Puts the test process in its own mount and IPC namespaces, with a private tmpfs over /dev/shm,
 * and can run a script that describes the shared JACK state. The isolation runs once per process
 * and yields an empty string on success or the reason it failed.
 */
#include "jack_isolation.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kestrolune::midi::test {
namespace {

bool write_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A short write counts as a failure, just like a failed open.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// Without the privilege to make namespaces, a user namespace gives it, mapping the user to
// itself so that JACK's per-user names stay as they are.
std::string enter_namespaces() {
  if (::unshare(CLONE_NEWNS | CLONE_NEWIPC) == 0) return "";
  // The plain attempt's error text is kept so that a failed fallback reports both reasons.
  const std::string plain = std::strerror(errno);
  const auto uid = std::to_string(::getuid());
  const auto gid = std::to_string(::getgid());
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWIPC) != 0)
    return "unshare: " + plain + "; with a user namespace: " + std::strerror(errno);
  // setgroups must be denied before gid_map is written, and "1000 1000 1" maps exactly that one id
  // onto itself.
  if (!write_file("/proc/self/setgroups", "deny") || !write_file("/proc/self/uid_map", uid + " " + uid + " 1") ||
      !write_file("/proc/self/gid_map", gid + " " + gid + " 1"))
    return std::string("mapping the user into its namespace: ") + std::strerror(errno);
  return "";
}

std::string isolate() {
  if (auto refused = enter_namespaces(); !refused.empty()) return refused;
  // Mounts made here must not reach the machine's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("making mounts private: ") + std::strerror(errno);
  // Mode 1777 lets any user create files there but remove only their own.
  if (::mount("kl-jack-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
    return std::string("mounting a private /dev/shm: ") + std::strerror(errno);
  return "";
}

}  // namespace

const std::string& isolate_from_shared_jack_state() {
  // The function-local static runs isolate only on the first call, and later calls return the same
  // result, even when it is a failure.
  static const std::string not_isolated = isolate();
  return not_isolated;
}

std::string describe_shared_jack_state() {
  // Standard error is merged into the pipe so that the script's complaints appear in the text.
  const std::string command = "bash '" KESTROLUNE_SOURCE_DIR "/scripts/describe-jack-state.sh' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "";
  std::string text;
  std::array<char, 512> buffer{};
  while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) text.append(buffer.data(), n);
  return text;
}

}  // namespace kestrolune::midi::test
