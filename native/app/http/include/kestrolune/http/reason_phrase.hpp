#pragma once
#include <cstdint>
#include <string_view>

namespace kestrolune::http {

// The canonical reason phrase of a registered status code; "" for any other code.
// The phrase a server sent is never used.
std::string_view reason_phrase(std::uint16_t status);

}  // namespace kestrolune::http
