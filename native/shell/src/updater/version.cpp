/*
 * Parses semantic version text into numbers and pre-release fields, and orders versions by
 * semantic-version precedence with build metadata ignored.
 */
#include "version.hpp"

#include <charconv>

namespace kestrolune::shell {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool number(std::string_view s, std::uint64_t& out) {
  // A leading zero is refused except for 0 itself, and from_chars fails when the number exceeds 64
  // bits.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  // Build metadata after + is dropped, so 1.0.0+a and 1.0.0+b parse equal.
  if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
  std::string_view pre;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    pre = text.substr(dash + 1);
    text = text.substr(0, dash);
    if (pre.empty()) return std::nullopt;
  }
  Version v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    if (!number(text.substr(0, dot), *parts[i])) return std::nullopt;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  while (!pre.empty()) {
    const auto dot = pre.find('.');
    auto field = pre.substr(0, dot);
    // Empty fields are refused, as in 1.0.0-a..b here or 1.0.0-a. by the check after the field is
    // taken.
    if (field.empty()) return std::nullopt;
    v.pre.emplace_back(field);
    pre = dot == std::string_view::npos ? std::string_view() : pre.substr(dot + 1);
    if (dot != std::string_view::npos && pre.empty()) return std::nullopt;
  }
  return v;
}

std::strong_ordering Version::operator<=>(const Version& o) const {
  if (auto c = major <=> o.major; std::is_neq(c)) return c;
  if (auto c = minor <=> o.minor; std::is_neq(c)) return c;
  if (auto c = patch <=> o.patch; std::is_neq(c)) return c;
  if (pre.empty() && o.pre.empty()) return std::strong_ordering::equal;
  if (pre.empty()) return std::strong_ordering::greater;  // a release is above its pre-releases
  if (o.pre.empty()) return std::strong_ordering::less;
  for (std::size_t i = 0; i < pre.size() && i < o.pre.size(); ++i) {
    const bool a_num = all_digits(pre[i]), b_num = all_digits(o.pre[i]);
    if (a_num && b_num) {
      // Digit fields compare by length, then by characters, so 9 sorts below 10 without converting
      // either.
      if (pre[i].size() != o.pre[i].size()) return pre[i].size() <=> o.pre[i].size();
      if (auto c = pre[i] <=> o.pre[i]; std::is_neq(c)) return c;
    } else if (a_num != b_num) {
      return a_num ? std::strong_ordering::less : std::strong_ordering::greater;  // numbers sort first
    } else if (auto c = pre[i] <=> o.pre[i]; std::is_neq(c)) {
      return c;
    }
  }
  // When all shared fields are equal, the shorter list is lower, so 1.0.0-alpha < 1.0.0-alpha.1.
  return pre.size() <=> o.pre.size();
}

}  // namespace kestrolune::shell
