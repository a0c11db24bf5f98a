/*
 * Owns the plugins, keyed by name, and the module operations, keyed by module and then operation.
 * A setup failure propagates with the plugin's name added, while page-load and window-event
 * notices swallow whatever a plugin throws.
 */
#include "plugin_registry.hpp"

#include <stdexcept>

namespace kestrolune::shell {

void PluginRegistry::add_plugin(std::unique_ptr<Plugin> plugin) {
  // The name is read before the pointer is moved into the map, and a duplicate throws before
  // anything is stored.
  const auto name = plugin->name();
  if (plugins_.count(name)) throw std::runtime_error("plugin " + name + " registered twice");
  plugins_[name] = std::move(plugin);
}

void PluginRegistry::set_up_plugins(const AppHandle& app) {
  // Plugins are set up in the map's name order; the first failure ends the loop, so the plugins
  // after it are never set up.
  for (auto& [name, plugin] : plugins_) {
    try {
      plugin->setup(app);
    } catch (const std::exception& e) {
      throw std::runtime_error("plugin " + name + " failed to set up: " + e.what());
    }
  }
}

Plugin* PluginRegistry::plugin(const std::string& name) const {
  auto it = plugins_.find(name);
  // Null for an unknown name; the registry keeps ownership of the plugin.
  return it == plugins_.end() ? nullptr : it->second.get();
}

void PluginRegistry::notify_page_load(const std::string& window_label) {
  for (auto& [name, plugin] : plugins_) {
    try {
      plugin->on_page_load(window_label);
    } catch (...) {
    }
  }
}

void PluginRegistry::notify_window_event(const std::string& window_label, WindowEventKind kind) {
  for (auto& [name, plugin] : plugins_) {
    try {
      plugin->on_window_event(window_label, kind);
    } catch (...) {
    }
  }
}

void PluginRegistry::add_module_operation(const std::string& module, const std::string& operation, ModuleOperation op) {
  // Registering the same module and operation again replaces the earlier function without error.
  modules_[module][operation] = std::move(op);
}

const ModuleOperation* PluginRegistry::module_operation(const std::string& module, const std::string& operation) const {
  auto m = modules_.find(module);
  if (m == modules_.end()) return nullptr;
  auto op = m->second.find(operation);
  return op == m->second.end() ? nullptr : &op->second;
}

}  // namespace kestrolune::shell
