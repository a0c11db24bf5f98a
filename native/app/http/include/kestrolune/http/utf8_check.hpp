#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrolune::http {

// Checks that bytes are valid UTF-8. On failure answers the error text:
// "invalid utf-8 sequence of N bytes from index I" when a bad sequence is complete, or
// "incomplete utf-8 byte sequence from index I" when the input ends inside a sequence.
// I is the length of the valid prefix; N the length of the maximal invalid subpart.
std::optional<std::string> utf8_error(std::string_view bytes);

}  // namespace kestrolune::http
