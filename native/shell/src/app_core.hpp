#pragma once
// The running application behind every AppHandle: the composition of its parts (plugin and
// module registry, page event delivery, the host's listeners, invoke routing, the window
// close protocol, managed state and the shell's runtime) around one backend.
#include "backend.hpp"
#include "core/close_protocol.hpp"
#include "core/host_listeners.hpp"
#include "core/invoke_router.hpp"
#include "core/managed_state.hpp"
#include "core/page_event_outbox.hpp"
#include "core/page_listeners.hpp"
#include "core/plugin_registry.hpp"
#include "core/plugin_services.hpp"
#include "core/shell_runtime.hpp"
#include "core/window_list.hpp"
#include "kestrolune/shell/app_builder.hpp"
#include "kestrolune/shell/app_handle.hpp"
#include "kestrolune/shell/config.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

namespace kestrolune::shell {

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(std::unique_ptr<Backend> backend, ShellConfig config);
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  // Assembly, before start().
  void add_plugin(std::unique_ptr<Plugin> plugin) { registry_.add_plugin(std::move(plugin)); }
  void set_invoke_handler(InvokeHandler handler) { router_.set_invoke_handler(std::move(handler)); }
  void add_module_operation(const std::string& module, const std::string& operation, ModuleOperation op) {
    registry_.add_module_operation(module, operation, std::move(op));
  }

  // Plugin setups, then the window, then the setup hook. Throws when any of them fails.
  void start(const SetupHook& setup);
  int run() { return backend_->run(); }

  // What AppHandle offers.
  // `claim`, room claimed for the event earlier, becomes its charge.
  void emit_to(const std::string& window_label, const std::string& event, const boost::json::value& payload,
               PageCharge claim = {});
  void emit_all(const std::string& event, const boost::json::value& payload);
  bool page_has_room(const std::string& window_label);
  std::optional<PageCharge> try_claim_page_room(const std::string& window_label, std::size_t bytes);
  void when_page_has_room(const std::string& window_label, std::function<void()> ready);
  ListenerId listen(const std::string& event, EventHandler handler) {
    return host_listeners_.listen(event, std::move(handler));
  }
  void unlisten(ListenerId id) { host_listeners_.unlisten(id); }
  bool manage(std::type_index type, std::shared_ptr<void> value) { return state_.manage(type, std::move(value)); }
  std::shared_ptr<void> state(std::type_index type) const { return state_.state(type); }
  boost::asio::any_io_executor executor() { return runtime_.executor(); }
  void post_to_main(std::function<void()> task) { outbox_.post_to_main(std::move(task)); }
  bool open_url(const std::string& url);
  std::filesystem::path app_data_dir() const;
  AppHandle handle() { return AppHandle(shared_from_this()); }

  // For the shell's own modules and the updater.
  const ShellConfig& config() const { return config_; }
  Backend& backend() { return *backend_; }
  // How the test build's script answers the next dialog; never in a release build.
  std::optional<DialogAutoAnswer> scripted_dialog_answer();
  void grant_paths(const std::vector<std::string>& paths) { file_scope_->grant(paths); }

  // From the backend, on the main thread.
  void on_page_message(const std::string& window_label, const std::string& text) {
    router_.on_page_message(window_label, text, handle());
  }
  void on_page_load(const std::string& window_label);
  void on_window_event(const std::string& window_label, WindowEventKind kind);
  bool on_close_requested(const std::string& window_label) { return close_.on_close_requested(window_label); }

 private:
  WindowCallbacks window_callbacks();

  // Declared first: every other part uses it until it goes.
  std::unique_ptr<Backend> backend_;
  ShellConfig config_;
  WeakOwner owner_;
  WindowList windows_;
  PageListeners page_listeners_;
  HostListeners host_listeners_;
  ManagedState state_;
  std::shared_ptr<WindowSetup> window_setup_;
  std::shared_ptr<FileScope> file_scope_;
  PluginRegistry registry_;
  PageEventOutbox outbox_;
  InvokeRouter router_;
  CloseProtocol close_;
  // Declared last: its workers are joined before any other part goes.
  ShellRuntime runtime_;
};

}  // namespace kestrolune::shell
