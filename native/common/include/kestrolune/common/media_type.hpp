#pragma once
// The Content-Type the host sends for a file, chosen by its extension.
#include <filesystem>
#include <string_view>

namespace kestrolune::common {

// The extension is compared without regard to ASCII case; an unknown one (or none) gives
// "application/octet-stream". Text types carry "charset=utf-8".
std::string_view media_type_of(const std::filesystem::path& file);

}  // namespace kestrolune::common
