#include "kestrolune/shell/app_builder.hpp"

#include "../gtk/gtk_backend.hpp"
#include "app_core.hpp"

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
  GtkBackendOptions options;
  options.data_dir_name = config.identifier;
#ifdef KESTROLUNE_TEST_BUILD
  options.automation = true;
#endif
  options.automation_name = config.product_name;
  options.automation_version = config.version;

  auto core = std::make_shared<AppCore>(make_gtk_backend(options), config);
  for (auto& p : plugins_) core->add_plugin(std::move(p));
  plugins_.clear();
  core->set_invoke_handler(std::move(invoke_handler_));
  core->start(setup_);
  const int code = core->run();
  std::fflush(nullptr);
  // The shell's runtime threads may be inside commands; the process ends from here.
  std::_Exit(code);
}

}  // namespace kestrolune::shell
