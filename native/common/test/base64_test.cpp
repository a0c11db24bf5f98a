#include "kestrolune/common/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrolune::common {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Encode, PadsEveryRemainderAndTakesAnyByte) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
      {std::string("\0\xff\x80", 3), "AP+A"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(base64_encode(in), out);
    EXPECT_EQ(base64_encode(std::span<const std::uint8_t>(bytes_of(in))), out);
  }
}

// The sign-in tokens and signature files: only the one canonical text of some bytes.
TEST(Base64Decode, RoundTripsAndRefusesAllButCanonicalText) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x80", 3)})
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes);

  struct Case {
    std::string text;
    const char* why;
  };
  const Case refused[] = {
      {"Zm8", "length not a multiple of 4"},
      {"Zm9=", "unused bits set"},
      {"Zh==", "unused bits set"},
      {"Z===", "too much padding"},
      {"Zm=v", "data after padding"},
      {"Zm8=Zm8=", "padding in the middle"},
      {"Zm-v", "URL alphabet"},
      {"Zm_v", "URL alphabet"},
      {"Zm 8=", "space"},
      {"Zm8=\n", "trailing newline"},
      {std::string("Zm\0v", 4), "NUL byte"},
      {"Zm9v====", "a group of padding"},
  };
  for (const auto& c : refused) EXPECT_EQ(base64_decode(c.text), std::nullopt) << c.text << ": " << c.why;
}

// data: URLs, read as browsers read them.
TEST(ForgivingBase64Decode, AcceptsWhitespaceMissingPaddingAndSpareBits) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"SGVsbG8=", "Hello"},
      {"SGVsbG8", "Hello"},
      {" SG Vs\nbG8 = ", "Hello"},
      {"\tSGk=\r\n\f", "Hi"},
      {"", ""},
      {"SGV", "He"},
      {"QR==", "A"},  // the spare bits of the last character are dropped
      {"QR", "A"},
      {"QUJ", "AB"},
      {"//4A", std::string("\xff\xfe\x00", 3)},
      {"SGVsbG8===", std::nullopt},
      {"S", std::nullopt},
      {"SGVsb", std::nullopt},
      {"SG=sbG8", std::nullopt},
      {"=", std::nullopt},
      {"SGVs*G8=", std::nullopt},
      {"SGVsbG8-", std::nullopt},  // the URL-safe alphabet is not Base64 here
      {"SGVsbG8_", std::nullopt},
      {"SGVsbG8=\v", std::nullopt},  // vertical tab is not ASCII whitespace
      {std::string("SGVs\0bG8", 8), std::nullopt},
  };
  for (const auto& [input, expected] : cases) {
    const auto decoded = forgiving_base64_decode(input);
    ASSERT_EQ(decoded.has_value(), expected.has_value()) << input;
    if (expected) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *expected) << input;
    }
  }
}

TEST(ForgivingBase64Decode, ReadsWhatEncodeWrote) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (std::size_t size = 0; size <= all.size(); size += 37) {
    const auto piece = all.substr(0, size);
    EXPECT_EQ(forgiving_base64_decode(base64_encode(piece)), bytes_of(piece)) << size;
  }
}

}  // namespace
}  // namespace kestrolune::common
