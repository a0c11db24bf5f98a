// Saves every window's geometry and state when it closes and restores it before the window
// is created. File: ".window-state" in the app data directory, a JSON object keyed by label.
#include "../atomic_file.hpp"
#include "../core/plugin_services.hpp"
#include "kestrolune/shell/builtin_plugins.hpp"

#include <stdexcept>

namespace kestrolune::shell {
namespace json = boost::json;
namespace {

constexpr const char* state_file = ".window-state";

json::object to_json(const WindowState& s) {
  return {{"x", s.x},
          {"y", s.y},
          {"width", s.width},
          {"height", s.height},
          {"maximized", s.maximized},
          {"visible", s.visible},
          {"decorated", s.decorated},
          {"fullscreen", s.fullscreen}};
}

// A damaged or foreign file restores nothing rather than something absurd.
std::optional<WindowState> from_json(const json::value& v) {
  try {
    const auto& o = v.as_object();
    WindowState s;
    s.x = json::value_to<int>(o.at("x"));
    s.y = json::value_to<int>(o.at("y"));
    s.width = json::value_to<int>(o.at("width"));
    s.height = json::value_to<int>(o.at("height"));
    s.maximized = o.at("maximized").as_bool();
    s.visible = o.at("visible").as_bool();
    s.decorated = o.at("decorated").as_bool();
    s.fullscreen = o.at("fullscreen").as_bool();
    if (s.width < 1 || s.height < 1 || s.width > 100000 || s.height > 100000) return std::nullopt;
    return s;
  } catch (...) {
    return std::nullopt;
  }
}

class WindowStatePlugin final : public Plugin {
 public:
  std::string name() const override { return "window-state"; }

  void setup(const AppHandle& app) override {
    window_ = app.state<WindowSetup>();
    if (!window_) throw std::runtime_error("the shell offers no window set-up");
    file_ = app.app_data_dir() / state_file;
    try {
      saved_ = json::parse(read_file(file_)).as_object();
    } catch (...) {
      saved_ = {};  // first start or unreadable: the configured window
    }
    window_->add_config_filter([this](WindowConfig& config) {
      auto* entry = saved_.if_contains(config.label);
      if (!entry) return;
      auto s = from_json(*entry);
      if (!s) return;
      config.width = s->width;
      config.height = s->height;
      config.x = s->x;
      config.y = s->y;
      config.maximized = s->maximized;
      // A window saved hidden would leave no way to reach the application.
      config.visible = true;
      config.decorations = s->decorated;
      config.fullscreen = s->fullscreen;
    });
  }

  void on_window_event(const std::string& label, WindowEventKind kind) override {
    if (kind != WindowEventKind::CloseRequested && kind != WindowEventKind::Destroyed) return;
    auto state = window_->window_state(label);
    if (!state) return;
    saved_[label] = to_json(*state);
    try {
      write_file_atomically(file_, json::serialize(saved_));
    } catch (...) {
      // Not being able to remember the window never stops the application.
    }
  }

 private:
  std::shared_ptr<WindowSetup> window_;
  std::filesystem::path file_;
  json::object saved_;
};

}  // namespace

std::unique_ptr<Plugin> window_state_plugin() { return std::make_unique<WindowStatePlugin>(); }

}  // namespace kestrolune::shell
