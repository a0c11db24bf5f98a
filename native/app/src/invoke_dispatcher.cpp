#include "invoke_dispatcher.hpp"

#include <array>
#include <string_view>

namespace kestrolune::app {
namespace {

bool is_http_command(std::string_view name) {
  static constexpr std::array<std::string_view, 4> names = {"fetch", "fetch_send", "fetch_cancel", "fetch_read_body"};
  for (auto n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

void invoke_handler(shell::Invoke invoke) {
  const std::string name = invoke.command();
  if (is_http_command(name)) {
    // The HTTP commands are known names; their implementation is not in this build yet.
    invoke.reject(boost::json::value("command " + name + " is not available yet"));
    return;
  }
  invoke.reject(boost::json::value("command " + name + " not found"));
}

}  // namespace kestrolune::app
