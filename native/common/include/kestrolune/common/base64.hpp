#pragma once
// Base64 with the standard alphabet ("+" and "/"), on libsodium's codec.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrolune::common {

// Padded with "=" to a multiple of four characters.
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Strict: the length is a multiple of 4, padding only at the end and canonical (the
// unused bits of the last character are zero), no other character; anything else gives
// an empty optional. What the sign-in tokens and signature files must be.
std::optional<std::string> base64_decode(std::string_view text);

// Forgiving, as browsers read the data of a data: URL: ASCII whitespace anywhere is
// ignored, the padding may be left out, and the unused bits of the last character are
// dropped. Other characters (the URL-safe "-" and "_" too), padding that is not at the
// end, or a length that leaves one character over give an empty optional.
std::optional<std::vector<std::uint8_t>> forgiving_base64_decode(std::string_view text);

}  // namespace kestrolune::common
