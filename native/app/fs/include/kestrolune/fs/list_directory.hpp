#pragma once
// Lists one folder in the order the system enumerates it.
#include "kestrolune/fs/entry.hpp"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace kestrolune::fs {

class ListError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Only real directories are Dir; a symbolic link, also one to a folder, is a File. A
// relative path is taken from the working directory. Throws ListError when the folder
// cannot be enumerated, an entry fails, or an entry's name is not UTF-8: a partial
// listing would look like a complete one.
std::vector<Entry> list_directory(const std::filesystem::path& folder);

}  // namespace kestrolune::fs
