#include "base64.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Base64, PadsEveryRemainder) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\x00", "//4A"}};
  for (const auto& [in, out] : cases) {
    std::vector<std::uint8_t> bytes(in.begin(), in.end());
    if (in == std::string("\xff\xfe\x00")) bytes = {0xff, 0xfe, 0x00};
    EXPECT_EQ(kestrolune::shell::base64_encode(bytes), out);
  }
}

}  // namespace
