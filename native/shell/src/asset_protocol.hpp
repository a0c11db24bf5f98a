#pragma once
// The asset protocol: local files served to the page (the page's scope is every path),
// with single byte ranges answered 206 so that media can seek.
#include "backend.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrolune::shell {

struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

// Parses a Range header against a file size. Nothing: serve the whole file (no header, a
// form we do not serve such as several ranges). Throws std::out_of_range when the range
// cannot be satisfied (416).
std::optional<ByteRange> parse_range(const std::string& header, std::uint64_t size);

SchemeResponse serve_local_file(const SchemeRequest& request);

}  // namespace kestrolune::shell
