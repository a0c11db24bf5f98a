#pragma once
// A local file opened for reading only when it is a regular file, symbolic links followed.
// Opening a FIFO waits until a writer comes, a device may never end or act on being opened,
// and a directory or a socket holds no bytes to serve: each is refused without waiting.
#include <cstdint>
#include <string>

namespace kestrolune::common {

enum class FileRefusal {
  none,         // open
  missing,      // no such path, or its folders cannot be searched
  not_regular,  // a FIFO, device, socket or directory
  unreadable,   // a regular file that cannot be opened for reading
};

class RegularFile {
 public:
  static RegularFile open(const std::string& path);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  explicit operator bool() const { return fd_ >= 0; }
  FileRefusal refusal() const { return refusal_; }
  // The open descriptor (close-on-exec, blocking reads), or -1 when refused.
  int fd() const { return fd_; }
  // The size when it was opened.
  std::uint64_t size() const { return size_; }
  // Hands the descriptor to the caller, who closes it.
  int release();

 private:
  RegularFile(int fd, std::uint64_t size, FileRefusal refusal) : fd_(fd), size_(size), refusal_(refusal) {}

  int fd_ = -1;
  std::uint64_t size_ = 0;
  FileRefusal refusal_ = FileRefusal::missing;
};

}  // namespace kestrolune::common
