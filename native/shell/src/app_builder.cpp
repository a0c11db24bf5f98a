#include "kestrolune/shell/app_builder.hpp"

#include "app_core.hpp"
#include "backend_factory.hpp"
#include "updater/updater.hpp"

#include <cstdio>
#include <cstdlib>

namespace kestrolune::shell {

AppBuilder::AppBuilder() = default;

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

void AppBuilder::run(const ShellConfig& config) {
  auto core = std::make_shared<AppCore>(make_platform_backend(config), config);
  for (auto& p : plugins_) core->add_plugin(std::move(p));
  plugins_.clear();
  core->set_invoke_handler(std::move(invoke_handler_));
  core->start(setup_);
  // After start: the check asks in the window, which exists from here on.
  auto ask_user = [core, label = config.window.label](const AskRequest& request, std::function<void(bool)> done) {
    core->backend().ask_dialog(label, request, core->scripted_dialog_answer(), std::move(done));
  };
  start_update_check(UpdateCheck{core->handle(), config.product_name, config.version, config.updater, ask_user});
  const int code = core->run();
  std::fflush(nullptr);
  // The shell's runtime threads may be inside commands; the process ends from here.
  std::_Exit(code);
}

}  // namespace kestrolune::shell
