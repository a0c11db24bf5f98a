/*
 * Checks the text helpers behind the sign-in listeners: the authorize state is Base64 of compact
 * JSON with env before port, epoch seconds print as a plain decimal with no exponent, and
 * is_web_url accepts only http or https URLs with a host, with the scheme in any case.
 */
#include "kestrolune/common/base64.hpp"
#include "kestrolune/servers/sign_in_listeners.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kestrolune::servers {
namespace {

using common::base64_decode;

TEST(AuthorizeState, IsBase64OfCompactJsonWithKeysInOrder) {
  EXPECT_EQ(base64_decode(authorize_state(51234)), R"({"env":"desktop","port":51234})");
}

TEST(EpochSeconds, ShortestDecimalWithoutExponent) {
  using namespace std::chrono;
  const system_clock::time_point whole{seconds(1765635412)};
  EXPECT_EQ(format_epoch_seconds(whole), "1765635412");
  const auto with_fraction = whole + nanoseconds(123456789);
  const auto text = format_epoch_seconds(with_fraction);
  EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
  // Exact equality with strtod means the printed text must read back as the very same double as
  // the sum.
  EXPECT_EQ(std::strtod(text.c_str(), nullptr), 1765635412.0 + 123456789 / 1e9);
  EXPECT_EQ(text.substr(0, 15), "1765635412.1234");
}

TEST(WebUrl, OnlyHttpAndHttpsWithAHost) {
  for (auto url : {"https://id.example/oauth/authorize", "http://127.0.0.1:8080/x", "HTTPS://Example.com"})
    EXPECT_TRUE(is_web_url(url)) << url;
  for (auto url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "/usr/bin/xterm", "example.com",
                   "https:///nohost", "http:opaque", "", "smb://host/share"})
    EXPECT_FALSE(is_web_url(url)) << url;
}

}  // namespace
}  // namespace kestrolune::servers
