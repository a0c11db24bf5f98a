#pragma once
// What the shell's own plugins need beyond an AppHandle. The application puts these into its
// managed state before any plugin's setup runs; a plugin looks up only the one it uses.
#include "../backend.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::shell {

// The window before it is created, and its state as last seen.
class WindowSetup {
 public:
  explicit WindowSetup(const Backend& backend) : backend_(backend) {}

  // Before start: adjusts the window configuration (a restored window state).
  void add_config_filter(std::function<void(WindowConfig&)> filter) { filters_.push_back(std::move(filter)); }
  void apply_filters(WindowConfig& config) const {
    for (const auto& filter : filters_) filter(config);
  }
  std::optional<WindowState> window_state(const std::string& label) const { return backend_.window_state(label); }

 private:
  const Backend& backend_;
  std::vector<std::function<void(WindowConfig&)>> filters_;
};

// The paths that the user's dialog choices granted. Main thread only.
class FileScope {
 public:
  using Listener = std::function<void(const std::vector<std::string>&)>;
  void add_listener(Listener listener) { listeners_.push_back(std::move(listener)); }
  void grant(const std::vector<std::string>& paths) const {
    for (const auto& l : listeners_) {
      try {
        l(paths);
      } catch (...) {
      }
    }
  }

 private:
  std::vector<Listener> listeners_;
};

}  // namespace kestrolune::shell
