#pragma once
// The shell plugin "vexa": connects the bridge core to the window events. Registered first
// at start-up, with the router and the context function.
#include "kestrolune/rpc/bridge_core.hpp"
#include "kestrolune/shell/plugin.hpp"

#include <memory>
#include <optional>

namespace kestrolune::rpc {

class BridgePlugin final : public shell::Plugin {
 public:
  BridgePlugin(std::shared_ptr<const Router> router, BridgeCore::ContextFunction context);

  std::string name() const override { return "vexa"; }
  void setup(const shell::AppHandle& app) override;
  void on_page_load(const std::string& window_label) override;
  void on_window_event(const std::string& window_label, shell::WindowEventKind kind) override;

 private:
  std::shared_ptr<const Router> router_;
  BridgeCore::ContextFunction context_;
  std::optional<shell::AppHandle> app_;
  std::shared_ptr<BridgeCore> core_;
  bool listening_ = false;  // main thread only
};

std::unique_ptr<shell::Plugin> make_bridge_plugin(std::shared_ptr<const Router> router,
                                                  BridgeCore::ContextFunction context);

}  // namespace kestrolune::rpc
