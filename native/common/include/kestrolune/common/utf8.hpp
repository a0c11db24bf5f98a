#pragma once
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrolune::common {

struct Utf8Error {
  std::size_t index = 0;    // length of the valid prefix
  std::size_t length = 0;   // bytes of the maximal invalid subpart (when not incomplete)
  bool incomplete = false;  // the input ends inside a sequence that was fine so far
};

// The first place where `text` stops being UTF-8, or nothing when all of it is.
std::optional<Utf8Error> find_utf8_error(std::string_view text) noexcept;

inline bool is_valid_utf8(std::string_view text) noexcept { return !find_utf8_error(text); }

}  // namespace kestrolune::common
