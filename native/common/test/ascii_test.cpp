#include "kestrolune/common/ascii.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace kestrolune::common {
namespace {

// Non-ASCII bytes pass unchanged whatever locale the process runs in (GTK sets one).
TEST(Ascii, LowersOnlyAToZ) {
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(ascii_lower("Content-TYPE: X/Y; Charset=UTF-8"), "content-type: x/y; charset=utf-8");
  EXPECT_EQ(ascii_lower("@[`{ 09"), "@[`{ 09");
  EXPECT_EQ(ascii_lower("\xC3\x89TOILE.MP3"), "\xC3\x89toile.mp3");
  EXPECT_EQ(ascii_lower(std::string("A\0B", 3)), std::string("a\0b", 3));
  std::setlocale(LC_ALL, "C");
}

TEST(Ascii, ComparesWithoutCase) {
  EXPECT_TRUE(ascii_iequals("BASE64", "base64"));
  EXPECT_TRUE(ascii_iequals("", ""));
  EXPECT_FALSE(ascii_iequals("base64", "base6"));
  EXPECT_FALSE(ascii_iequals("\xC3\x89", "\xC3\xA9"));  // É and é differ outside ASCII
  EXPECT_FALSE(ascii_iequals("@", "`"));                // one bit apart, not a case pair
}

}  // namespace
}  // namespace kestrolune::common
