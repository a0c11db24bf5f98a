#include "atomic_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <utility>

namespace kestrolune::shell {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The file a path finally names: a symbolic link is replaced at its target, never turned
// into a regular file of its own. A missing target is fine (the write creates it).
fs::path resolve_links(fs::path path) {
  path = fs::absolute(path);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  errno = ELOOP;
  fail("cannot resolve", path);
}

// Temporary names carry the writer's process id, so a later save can tell the leftover of a
// writer that was killed (its process is gone) from the file of one still writing.
std::string temporary_prefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

fs::path temporary_beside(const fs::path& target) {
  std::random_device rd;
  return target.parent_path() / (temporary_prefix(target) + std::to_string(::getpid()) + "-" + std::to_string(rd()));
}

bool process_is_gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

void remove_dead_writers_leftovers(const fs::path& target) {
  const std::string prefix = temporary_prefix(target);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(target.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string rest = name.substr(prefix.size());
    const auto dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash) continue;
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (pid < INT_MAX && process_is_gone(static_cast<pid_t>(pid))) fs::remove(entry.path(), error);
  }
}

void write_all(int fd, std::string_view contents, const fs::path& shown) {
  std::size_t written = 0;
  while (written < contents.size()) {
    const auto n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", shown);
    }
    written += static_cast<std::size_t>(n);
  }
}

// An unnamed file in the target's folder: nothing is left on the disk if the process dies
// while writing. Answers -1 where the file system has no such files.
int open_unnamed(const fs::path& folder, mode_t mode) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail("cannot create a file in", folder);
  return fd;
}

}  // namespace

void write_file_atomically(const fs::path& target, std::string_view contents,
                           const std::function<void()>& before_rename) {
  write_file_atomically(target, contents, fs::perms::unknown, before_rename);
}

void write_file_atomically(const fs::path& given, std::string_view contents, fs::perms permissions,
                           const std::function<void()>& before_rename) {
  const fs::path target = given.empty() ? given : resolve_links(given);
  // The replaced file keeps its permission bits; a new one gets 0666 less the umask.
  mode_t mode = 0666;
  bool explicit_mode = permissions != fs::perms::unknown;
  struct stat existing {};
  if (explicit_mode) {
    mode = static_cast<mode_t>(permissions);
  } else if (!target.empty() && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    mode = existing.st_mode & 07777;
    explicit_mode = true;
  }

  remove_dead_writers_leftovers(target);
  const fs::path temp = temporary_beside(target);
  int raw = open_unnamed(target.parent_path(), mode & 0777);
  const bool unnamed = raw >= 0;
  if (!unnamed) {
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (raw < 0) fail("cannot create", temp);
  }
  Fd fd(raw);
  bool named = !unnamed;
  try {
    write_all(fd.get(), contents, target);
    if (explicit_mode && ::fchmod(fd.get(), mode) != 0) fail("cannot set the mode of", target);
    if (::fsync(fd.get()) != 0) fail("cannot flush", target);
    if (unnamed) {
      // Named only for the moment between this link and the rename below.
      const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) fail("cannot create", temp);
      named = true;
    }
    if (::close(fd.release()) != 0) fail("cannot close", temp);
    if (before_rename) before_rename();
    if (::rename(temp.c_str(), target.c_str()) != 0) fail("cannot replace", target);
  } catch (...) {
    if (named) ::unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable.
  Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot open " + path.string());
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "cannot read " + path.string());
  return data;
}

}  // namespace kestrolune::shell
