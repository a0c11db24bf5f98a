#pragma once
// Semantic versions ("1.2.3", "1.2.3-beta.1", "v1.2.3+build"), compared by precedence:
// numbers first, a pre-release below its release, pre-release fields numerically or by
// text, build metadata ignored.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::shell {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;

  static std::optional<Version> parse(std::string_view text);
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const { return std::is_eq(*this <=> other); }
};

}  // namespace kestrolune::shell
