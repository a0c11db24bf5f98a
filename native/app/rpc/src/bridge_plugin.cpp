#include "kestrolune/rpc/bridge_plugin.hpp"

namespace kestrolune::rpc {

BridgePlugin::BridgePlugin(std::shared_ptr<const Router> router, BridgeCore::ContextFunction context)
    : router_(std::move(router)), context_(std::move(context)) {}

void BridgePlugin::setup(const shell::AppHandle& app) {
  app_ = app;
  // Subscription items wait for the page within the shell's budget for the window.
  BridgeCore::PageRoom room{
      [app](const std::string& window) { return app.page_has_room(window); },
      [app](const std::string& window, std::size_t bytes) -> BridgeCore::ClaimedReply {
        auto claim = app.try_claim_page_room(window, bytes);
        if (!claim) return {};
        // Shared only to fit a copyable function; the reply takes the claim over once.
        auto held = std::make_shared<shell::PageClaim>(std::move(claim));
        return [app, window, held](const boost::json::value& reply) {
          app.emit_to(window, reply_event, reply, std::move(*held));
        };
      },
      [app](const std::string& window, std::function<void()> ready) {
        app.when_page_has_room(window, std::move(ready));
      },
  };
  core_ = BridgeCore::create(
      router_, context_, app.executor(),
      [app](const std::string& window, const boost::json::value& reply) {
        // Emission only queues the event for the main thread; a failure to deliver is ignored.
        app.emit_to(window, reply_event, reply);
      },
      std::move(room));
}

void BridgePlugin::on_page_load(const std::string& window_label) {
  if (!core_) return;
  if (!core_->page_loaded(window_label) || listening_) return;
  // The shell's listeners hear every window; the core drops messages from windows whose
  // page has not loaded (or that are closing).
  listening_ = true;
  std::weak_ptr<BridgeCore> core = core_;
  app_->listen(request_event, [core](const shell::PageEvent& event) {
    if (auto c = core.lock()) c->handle_message(event.window_label, event.payload);
  });
}

void BridgePlugin::on_window_event(const std::string& window_label, shell::WindowEventKind kind) {
  if (core_ && kind == shell::WindowEventKind::CloseRequested) core_->window_closing(window_label);
}

std::unique_ptr<shell::Plugin> make_bridge_plugin(std::shared_ptr<const Router> router,
                                                  BridgeCore::ContextFunction context) {
  return std::make_unique<BridgePlugin>(std::move(router), std::move(context));
}

}  // namespace kestrolune::rpc
