#include "kestrolune/common/base64.hpp"

#include <sodium.h>

namespace kestrolune::common {
namespace {

// libsodium's codec functions are pure and need no sodium_init().
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool is_ascii_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Decodes `text` whole with the given variant; a character it stops at fails.
bool decode_into(std::string_view text, int variant, unsigned char* out, std::size_t capacity, std::size_t& length) {
  const char* end = nullptr;
  return sodium_base642bin(out, capacity, text.data(), text.size(), nullptr, &length, &end, variant) == 0 &&
         end == text.data() + text.size();
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // The encoded length counts the terminating NUL that libsodium writes.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

std::string base64_encode(std::string_view bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t length = 0;
  if (!decode_into(text, sodium_base64_VARIANT_ORIGINAL, reinterpret_cast<unsigned char*>(out.data()), out.size(),
                   length))
    return std::nullopt;
  out.resize(length);
  return out;
}

std::optional<std::vector<std::uint8_t>> forgiving_base64_decode(std::string_view input) {
  std::string text;
  text.reserve(input.size());
  for (char c : input)
    if (!is_ascii_whitespace(c)) text.push_back(c);
  if (text.size() % 4 == 0) {
    if (text.ends_with("==")) text.resize(text.size() - 2);
    else if (text.ends_with("=")) text.resize(text.size() - 1);
  }
  if (text.size() % 4 == 1) return std::nullopt;
  // libsodium refuses set unused bits; a browser drops them. Clear them in the last character.
  if (const std::size_t rest = text.size() % 4; rest != 0) {
    const auto position = alphabet.find(text.back());
    if (position == std::string_view::npos) return std::nullopt;
    const std::size_t unused_bits = rest == 2 ? 4 : 2;
    text.back() = alphabet[position >> unused_bits << unused_bits];
  }
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 2);
  std::size_t length = 0;
  if (!decode_into(text, sodium_base64_VARIANT_ORIGINAL_NO_PADDING, out.data(), out.size(), length))
    return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace kestrolune::common
