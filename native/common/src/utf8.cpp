#include "kestrolune/common/utf8.hpp"

#include <cstdint>

namespace kestrolune::common {

std::optional<Utf8Error> find_utf8_error(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes the width and the range of the second byte, which rules out
    // overlong forms, surrogates and code points above U+10FFFF.
    std::size_t width;
    std::uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      width = 3;
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      width = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;
    } else {
      return Utf8Error{i, 1, false};
    }
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= size) return Utf8Error{i, k, true};
      const std::uint8_t low = k == 1 ? second_low : 0x80;
      const std::uint8_t high = k == 1 ? second_high : 0xBF;
      if (bytes[i + k] < low || bytes[i + k] > high) return Utf8Error{i, k, false};
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace kestrolune::common
