/*
 * Creates a folder only its owner may enter, and narrows one that already exists.
 */
#include "private_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace kestrolune::shell {

void make_private_directory(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir.parent_path(), error);
  ::mkdir(dir.c_str(), 0700);
  struct stat info {};
  // With lstat, a link, a non-folder or another user's folder fails this test and stays unchanged.
  if (::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
      (info.st_mode & 07777) != 0700)
    ::chmod(dir.c_str(), 0700);
}

}  // namespace kestrolune::shell
