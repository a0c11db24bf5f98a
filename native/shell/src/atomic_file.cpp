#include "atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <utility>

namespace kestrolune::shell {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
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

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  std::random_device rd;
  return target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(rd()));
}

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           const std::function<void()>& before_rename) {
  write_file_atomically(target, contents, std::filesystem::perms::unknown, before_rename);
}

void write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           std::filesystem::perms permissions, const std::function<void()>& before_rename) {
  const auto temp = temporary_beside(target.empty() ? target : std::filesystem::absolute(target));
  mode_t mode = 0666;  // less the umask, like any new file
  if (permissions != std::filesystem::perms::unknown) mode = static_cast<mode_t>(permissions);
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) fail("cannot create", temp);
  try {
    std::size_t written = 0;
    while (written < contents.size()) {
      const auto n = ::write(fd.get(), contents.data() + written, contents.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write", temp);
      }
      written += static_cast<std::size_t>(n);
    }
    if (permissions != std::filesystem::perms::unknown && ::fchmod(fd.get(), mode) != 0) fail("cannot chmod", temp);
    if (::fsync(fd.get()) != 0) fail("cannot flush", temp);
    if (::close(fd.release()) != 0) fail("cannot close", temp);
    if (before_rename) before_rename();
    if (::rename(temp.c_str(), target.c_str()) != 0) fail("cannot replace", target);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable.
  Fd dir(::open(std::filesystem::absolute(target).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot open " + path.string());
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "cannot read " + path.string());
  return data;
}

}  // namespace kestrolune::shell
