#pragma once
// Reads one call of the page's transport: {cmd, callback, error, payload}. A message that
// carries call ids is always answered, so a call whose arguments cannot be read comes back
// with the reason instead of the arguments.
#include <boost/json/object.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrolune::shell {

// How deeply a call's arguments may nest (the arguments object itself is level 1).
inline constexpr std::size_t max_argument_depth = 64;

struct InvokeMessage {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // The arguments, or the text the call is rejected with.
  std::variant<boost::json::object, std::string> args;
};

// Nothing when the text is not a call the page could be waiting for (no command name or
// no call ids): there is nobody to answer.
std::optional<InvokeMessage> read_invoke_message(std::string_view text);

// JSON text with every lone UTF-16 surrogate escape (as JSON.stringify writes for a string
// cut in the middle of a pair) replaced by the escape of U+FFFD. Well-formed pairs stay.
std::string replace_lone_surrogates(std::string_view json_text);

}  // namespace kestrolune::shell
