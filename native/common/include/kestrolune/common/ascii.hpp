#pragma once
// ASCII case folding, independent of the process locale (GTK sets one from the
// environment): header names, URL schemes, media types and file extensions are ASCII.
#include <string>
#include <string_view>

namespace kestrolune::common {

constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every byte outside A-Z is kept as it is.
std::string ascii_lower(std::string_view text);

bool ascii_iequals(std::string_view a, std::string_view b) noexcept;

}  // namespace kestrolune::common
