#include "kestrolune/common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrolune::common {
namespace {

// index: where the valid prefix ends; length: the maximal invalid subpart; "cut": the
// input ends inside a sequence.
TEST(Utf8, FindsTheFirstBadSequenceAndItsExtent) {
  struct Case {
    std::string text;
    std::optional<std::size_t> index;
    std::size_t length = 0;
    bool cut = false;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"plain ascii", std::nullopt},
      {"gr\xC3\xBC\xC3\x9F", std::nullopt},
      {"\xE2\x82\xAC", std::nullopt},      // U+20AC
      {"\xF0\x9F\x98\x80", std::nullopt},  // U+1F600
      {"\xF4\x8F\xBF\xBF", std::nullopt},  // U+10FFFF
      {"\xED\x9F\xBF", std::nullopt},      // U+D7FF, just below the surrogates
      {"ab\xFF", 2, 1},
      {"a\x80z", 1, 1},            // a stray continuation byte
      {"\xC0\xAF", 0, 1},          // overlong "/"
      {"\xE0\x80\xAF", 0, 1},      // overlong "/"
      {"\xED\xA0\x80", 0, 1},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 1},  // above U+10FFFF
      {"x\xE2\x82y", 1, 2},        // bad third byte
      {"\xF0\x9F\x98z", 0, 3},
      {"\xC3", 0, 1, true},
      {"x\xE2\x82", 1, 2, true},
      {std::string("a\0b", 3), std::nullopt},  // NUL is a character
  };
  for (const auto& c : cases) {
    const auto error = find_utf8_error(c.text);
    EXPECT_EQ(is_valid_utf8(c.text), !c.index) << c.text;
    ASSERT_EQ(error.has_value(), c.index.has_value()) << c.text;
    if (!error) continue;
    EXPECT_EQ(error->index, *c.index) << c.text;
    EXPECT_EQ(error->incomplete, c.cut) << c.text;
    if (!c.cut) {
      EXPECT_EQ(error->length, c.length) << c.text;
    }
  }
}

}  // namespace
}  // namespace kestrolune::common
