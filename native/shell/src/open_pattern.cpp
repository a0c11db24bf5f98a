/*
 * Answers with one regular expression, compiled once on first use, whether an address may be
 * handed on.
 */
#include "open_pattern.hpp"

#include <regex>
#include <string>

namespace kestrolune::shell {

bool url_may_open(std::string_view url) {
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)", std::regex::ECMAScript);
  return std::regex_search(url.begin(), url.end(), pattern, std::regex_constants::match_continuous);
}

}  // namespace kestrolune::shell
