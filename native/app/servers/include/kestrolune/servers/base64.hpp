#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding).
#include <optional>
#include <string>
#include <string_view>

namespace kestrolune::servers {

std::string base64_encode(std::string_view bytes);

// Strict: the length is a multiple of 4, padding only at the end and canonical (the
// unused bits of the last character are zero); anything else gives an empty optional.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace kestrolune::servers
