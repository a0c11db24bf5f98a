#include "kestrolune/http/page_requests_plugin.hpp"

#include "kestrolune/http/http_state.hpp"

#include <optional>

namespace kestrolune::http {
namespace {

class PageRequestsPlugin : public shell::Plugin {
 public:
  std::string name() const override { return "http"; }
  void setup(const shell::AppHandle& app) override { app_ = app; }
  void on_page_load(const std::string& window_label) override { end_requests_of(window_label); }
  void on_window_event(const std::string& window_label, shell::WindowEventKind kind) override {
    if (kind == shell::WindowEventKind::Destroyed) end_requests_of(window_label);
  }

 private:
  void end_requests_of(const std::string& window_label) {
    // The state is made by the setup hook, after the plugins' setups and before any page loads.
    if (!app_) return;
    if (auto state = app_->state<HttpState>()) state->page_replaced(window_label);
  }

  std::optional<shell::AppHandle> app_;
};

}  // namespace

std::unique_ptr<shell::Plugin> make_page_requests_plugin() { return std::make_unique<PageRequestsPlugin>(); }

}  // namespace kestrolune::http
