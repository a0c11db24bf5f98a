#include "kestrolune/common/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kestrolune::common {

RegularFile RegularFile::open(const std::string& path) {
  // The type is looked at before the path is opened: a device is never opened at all.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {-1, 0, FileRefusal::missing};
  if (!S_ISREG(info.st_mode)) return {-1, 0, FileRefusal::not_regular};
  // Should the path have been replaced by a FIFO since, a non-blocking open returns at once
  // and the descriptor's own type refuses it. No terminal may become ours by being opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {-1, 0, FileRefusal::unreadable};
  RegularFile file(fd, 0, FileRefusal::none);
  if (::fstat(fd, &info) != 0) return {-1, 0, FileRefusal::unreadable};
  if (!S_ISREG(info.st_mode)) return {-1, 0, FileRefusal::not_regular};
  // Reads of a regular file ignore the flag; cleared so that the descriptor is an ordinary one.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), refusal_(other.refusal_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    refusal_ = other.refusal_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RegularFile::release() { return std::exchange(fd_, -1); }

}  // namespace kestrolune::common
