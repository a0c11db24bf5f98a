#pragma once
// The application's own folders hold the page's local storage (with the user's secrets) and
// the window state: only their owner may enter them.
#include <filesystem>

namespace kestrolune::shell {

// Creates the folder (missing parents with the usual mode) and makes it 0700, also when it
// already existed with a wider mode. A symbolic link is left as it is. Errors are ignored:
// whoever writes into the folder reports them.
void make_private_directory(const std::filesystem::path& dir);

}  // namespace kestrolune::shell
