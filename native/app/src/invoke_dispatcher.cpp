#include "invoke_dispatcher.hpp"

#include "kestrolune/http/invoke_commands.hpp"

namespace kestrolune::app {

void invoke_handler(shell::Invoke invoke) {
  if (http::is_http_command(invoke.command())) {
    // Hands the command to the shell's runtime and returns without waiting for it.
    http::run_http_command(std::move(invoke));
    return;
  }
  invoke.reject(boost::json::value("command " + invoke.command() + " not found"));
}

}  // namespace kestrolune::app
