#include "utf8.hpp"

#include <gtest/gtest.h>

namespace kestrolune::fs {
namespace {

TEST(Utf8Test, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain.txt", true},
      {"caf\xc3\xa9", true},
      {"\xe2\x82\xac", true},           // U+20AC
      {"\xf0\x9f\x98\x80", true},       // U+1F600
      {"\xff", false},
      {"\xc3", false},                  // cut short
      {"\xc0\xaf", false},              // overlong "/"
      {"\xe0\x80\xaf", false},          // overlong "/"
      {"\xed\xa0\x80", false},          // a surrogate
      {"\xf4\x90\x80\x80", false},      // above U+10FFFF
      {"a\x80z", false},                // a stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace kestrolune::fs
