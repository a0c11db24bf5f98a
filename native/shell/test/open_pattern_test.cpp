/*
 * Checks url_may_open against a table. In these cases only lowercase http, https, mailto and tel
 * pass, and only with an address of two or more characters that does not start with a hyphen.
 * Leading spaces, other schemes and empty text fail.
 */
#include "open_pattern.hpp"

#include <gtest/gtest.h>

namespace {

TEST(OpenPattern, AllowsOnlyWordAddressesOfFourSchemes) {
  const std::pair<const char*, bool> cases[] = {
      {"https://ab", true},
      {"http://ab", true},
      {"mailto:ab", true},
      {"tel:12", true},
      {"https://example.com/x?y", true},
      {"https://a", false},
      {"mailto:a", false},
      {"tel:1", false},
      {"https://", false},
      {"https://-a.com", false},
      {"file:///etc/passwd", false},
      {"ftp://host/x", false},
      {"javascript:alert(1)", false},
      {" https://ab", false},
      {"HTTPS://ab", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(kestrolune::shell::url_may_open(url), allowed) << url;
}

}  // namespace
