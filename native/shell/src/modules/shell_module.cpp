/*
 * Registers "Shell.open", which passes a path to open_url only after url_may_open accepts it, and
 * refuses any "with" argument.
 */
#include "../app_core.hpp"
#include "../open_pattern.hpp"
#include "builtin_modules.hpp"

namespace kestrolune::shell {
namespace json = boost::json;

void install_shell_module(AppCore& core) {
  AppCore* c = &core;
  core.add_module_operation("Shell", "open", [c](Invoke invoke) {
    run_command(invoke, [c](Invoke& call) {
      const auto url = call.arg<std::string>("path");
      // Only the system's default handler; the page never names a program to run.
      if (auto* with = call.args().if_contains("with"); with && !with->is_null())
        throw ArgumentError(call.command(), "with", "is not allowed");
      // The check runs before opening. A refused path and a failed open both reject through
      // run_command, each with its own message naming the path.
      if (!url_may_open(url)) throw std::runtime_error("the page may not open " + url);
      if (!c->open_url(url)) throw std::runtime_error("cannot open " + url);
      call.resolve(nullptr);
    });
  });
}

}  // namespace kestrolune::shell
