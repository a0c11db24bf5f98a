#pragma once
// Standard Base64 (padded), for byte payloads on their way to the page.
#include <cstdint>
#include <span>
#include <string>

namespace kestrolune::shell {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace kestrolune::shell
