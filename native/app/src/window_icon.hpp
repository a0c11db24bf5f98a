#pragma once
#include <cstdint>
#include <span>

namespace kestrolune::app {

// The default window icon: 32 by 32 pixels, 8-bit RGBA.
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace kestrolune::app
