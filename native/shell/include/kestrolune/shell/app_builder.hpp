#pragma once
// Assembles the application from plugins, a setup hook and an invoke handler, and runs it.
#include "kestrolune/shell/app_handle.hpp"
#include "kestrolune/shell/config.hpp"
#include "kestrolune/shell/invoke.hpp"
#include "kestrolune/shell/plugin.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace kestrolune::shell {

using SetupHook = std::function<void(const AppHandle&)>;  // throws to fail start-up
using InvokeHandler = std::function<void(Invoke)>;        // commands without "plugin:"

class AppBuilder {
 public:
  AppBuilder();
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(InvokeHandler handler);
  // Builds and runs the application; on a normal exit it does not return (the process
  // exits from inside the event loop). Throws when building fails (a plugin's setup,
  // the window or the setup hook).
  [[noreturn]] void run(const ShellConfig& config);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  InvokeHandler invoke_handler_;
};

}  // namespace kestrolune::shell
