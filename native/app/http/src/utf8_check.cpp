#include "kestrolune/http/utf8_check.hpp"

#include <cstdint>

namespace kestrolune::http {
namespace {

std::string invalid(std::size_t length, std::size_t index) {
  return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(index);
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t width;
    std::uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
      if (lead == 0xE0) second_low = 0xA0;      // no overlong forms
      if (lead == 0xED) second_high = 0x9F;     // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;     // nothing above U+10FFFF
    } else {
      return invalid(1, i);
    }
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= size) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
      const std::uint8_t low = k == 1 ? second_low : 0x80;
      const std::uint8_t high = k == 1 ? second_high : 0xBF;
      if (bytes[i + k] < low || bytes[i + k] > high) return invalid(k, i);
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace kestrolune::http
