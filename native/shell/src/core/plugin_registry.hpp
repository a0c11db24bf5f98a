#pragma once
// The plugins, keyed by name, and the shell modules' operations that the page reaches
// through the "kalio" command. Filled before start; read on the main thread afterwards.
#include "kestrolune/shell/invoke.hpp"
#include "kestrolune/shell/plugin.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kestrolune::shell {

// A shell module operation. Called on the main thread; it may answer later or from another thread.
using ModuleOperation = std::function<void(Invoke invoke)>;

class PluginRegistry {
 public:
  // Throws when a plugin of that name is already registered.
  void add_plugin(std::unique_ptr<Plugin> plugin);
  // Throws naming the plugin whose setup failed.
  void set_up_plugins(const AppHandle& app);
  Plugin* plugin(const std::string& name) const;
  // Tells every plugin; one that throws keeps none of the others from hearing it.
  void notify_page_load(const std::string& window_label);
  void notify_window_event(const std::string& window_label, WindowEventKind kind);

  void add_module_operation(const std::string& module, const std::string& operation, ModuleOperation op);
  // Null when the module has no such operation.
  const ModuleOperation* module_operation(const std::string& module, const std::string& operation) const;

 private:
  std::map<std::string, std::unique_ptr<Plugin>> plugins_;
  std::map<std::string, std::map<std::string, ModuleOperation>> modules_;
};

}  // namespace kestrolune::shell
