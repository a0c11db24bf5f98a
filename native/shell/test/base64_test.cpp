/*
 * Checks base64_encode on inputs of zero to four bytes and on one holding 0xFF, 0xFE and a zero
 * byte, which together cover every padding case.
 */
#include "base64.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Base64, PadsEveryRemainder) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& [in, out] : cases) {
    std::vector<std::uint8_t> bytes(in.begin(), in.end());
    EXPECT_EQ(kestrolune::shell::base64_encode(bytes), out);
  }
}

}  // namespace
