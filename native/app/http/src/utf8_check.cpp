/*
 * Turns the first UTF-8 fault found in a text into a message giving its start index; an empty
 * optional means the text is valid.
 */
#include "kestrolune/http/utf8_check.hpp"

#include "kestrolune/common/utf8.hpp"

namespace kestrolune::http {

std::optional<std::string> utf8_error(std::string_view text) {
  const auto error = common::find_utf8_error(text);
  if (!error) return std::nullopt;
  if (error->incomplete) return "incomplete utf-8 byte sequence from index " + std::to_string(error->index);
  return "invalid utf-8 sequence of " + std::to_string(error->length) + " bytes from index " +
         std::to_string(error->index);
}

}  // namespace kestrolune::http
