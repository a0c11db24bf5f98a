#include "kestrolune/fs/list_directory.hpp"

#include "kestrolune/common/utf8.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace kestrolune::fs {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const noexcept { closedir(dir); }
};

[[noreturn]] void fail(int error) { throw ListError(std::strerror(error)); }

}  // namespace

std::vector<Entry> list_directory(const std::filesystem::path& folder) {
  // The system reads the path only up to a NUL: "dir\0/../.." would list dir.
  if (folder.native().find('\0') != std::string::npos) throw ListError("the path holds a NUL character");
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) fail(errno);
  const int dir_fd = dirfd(dir.get());

  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const dirent* item = readdir(dir.get());
    if (!item) {
      if (errno != 0) fail(errno);
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    if (!common::is_valid_utf8(name)) throw ListError("an entry's name is not valid UTF-8");

    Entry::Kind kind = Entry::Kind::File;
    if (item->d_type == DT_DIR) {
      kind = Entry::Kind::Dir;
    } else if (item->d_type == DT_UNKNOWN) {
      // Some file systems leave the type out of the enumeration; ask for this entry only.
      struct stat info {};
      if (fstatat(dir_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) fail(errno);
      if (S_ISDIR(info.st_mode)) kind = Entry::Kind::Dir;
    }
    entries.push_back(Entry{kind, std::string(name)});
  }
  return entries;
}

}  // namespace kestrolune::fs
