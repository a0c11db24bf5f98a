#pragma once
// Replacing a file's contents so that a crash at any moment leaves either the old file or
// the new one, never a half-written mix: write a temporary file beside it, flush it to the
// disk, then rename it over the target.
#include <filesystem>
#include <functional>
#include <string_view>

namespace kestrolune::shell {

// before_rename runs after the temporary file is complete and before it replaces the
// target (tests use it to stand for a crash). Throws std::system_error; the temporary file
// is removed when anything fails.
void write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           const std::function<void()>& before_rename = {});

// Like write_file_atomically, keeping the given permission bits (for executables).
void write_file_atomically(const std::filesystem::path& target, std::string_view contents,
                           std::filesystem::perms permissions, const std::function<void()>& before_rename = {});

std::string read_file(const std::filesystem::path& path);

}  // namespace kestrolune::shell
