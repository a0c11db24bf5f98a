#pragma once
// A plugin: a name, a setup run once inside the shell's run, its own command dispatcher
// ("plugin:" + name + "|" + command) and hooks for page loads and window events.
#include "kestrolune/shell/app_handle.hpp"
#include "kestrolune/shell/invoke.hpp"

#include <string>

namespace kestrolune::shell {

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Blurred, Moved, Resized };

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Throws to fail the application's start-up.
  virtual void setup(const AppHandle& /*app*/) {}
  // Called on the main thread, like the application's invoke handler: it reads the
  // arguments and either answers at once or hands the work to the runtime (app.executor());
  // it never waits on a device, a peer or a lock held by such work. Answers false when the
  // plugin has no such command; the shell then rejects the call with "command " + command +
  // " not found". A handler may move the Invoke elsewhere.
  virtual bool handle_command(const std::string& /*command*/, Invoke& /*invoke*/) { return false; }
  // Called on the main thread each time a page starts loading in a window.
  virtual void on_page_load(const std::string& /*window_label*/) {}
  virtual void on_window_event(const std::string& /*window_label*/, WindowEventKind /*kind*/) {}
};

}  // namespace kestrolune::shell
