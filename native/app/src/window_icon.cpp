#include "window_icon.hpp"

#include <array>
#include <cstdint>

namespace kestrolune::app {
namespace {

// The default window icon, 32 by 32 RGBA (4,096 bytes), computed when the program is
// compiled: a ring in the product's accent colour around a dark disc.
constexpr std::array<std::uint8_t, 32 * 32 * 4> make_icon() {
  std::array<std::uint8_t, 32 * 32 * 4> px{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31;  // doubled, centred on the pixel grid
      const int d2 = dx * dx + dy * dy;            // squared distance, doubled units
      auto* p = &px[static_cast<std::size_t>(y * 32 + x) * 4];
      if (d2 <= 30 * 30 && d2 >= 22 * 22) {
        p[0] = 0xF5;
        p[1] = 0x9E;
        p[2] = 0x0B;
        p[3] = 0xFF;
      } else if (d2 < 22 * 22) {
        p[0] = 0x17;
        p[1] = 0x17;
        p[2] = 0x17;
        p[3] = 0xFF;
      }
    }
  }
  return px;
}

constexpr auto icon = make_icon();

}  // namespace

std::span<const std::uint8_t> window_icon_rgba() { return icon; }

}  // namespace kestrolune::app
