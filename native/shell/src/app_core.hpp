#pragma once
// The running application behind every AppHandle: plugins, managed state, window events,
// the shell's runtime and the routing of the page's calls.
#include "backend.hpp"
#include "kestrolune/shell/app_builder.hpp"
#include "kestrolune/shell/app_handle.hpp"
#include "kestrolune/shell/config.hpp"
#include "kestrolune/shell/invoke.hpp"
#include "kestrolune/shell/plugin.hpp"

#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

namespace kestrolune::shell {

// A shell module operation the page calls through the "kalio" command. Called on the main
// thread; it may answer later or from another thread.
using ModuleOperation = std::function<void(Invoke invoke)>;

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(std::unique_ptr<Backend> backend, ShellConfig config);
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  // Assembly, before start().
  void add_plugin(std::unique_ptr<Plugin> plugin);
  void set_invoke_handler(InvokeHandler handler);
  void add_module_operation(const std::string& module, const std::string& operation, ModuleOperation op);

  // Shell plugins adjust the window before it is created (the restored window state) and
  // hear of the paths that dialogs granted.
  void add_window_config_filter(std::function<void(WindowConfig&)> filter);
  void add_scope_listener(std::function<void(const std::vector<std::string>&)> listener);
  void grant_paths(const std::vector<std::string>& paths);

  // Plugin setups, then the window, then the setup hook. Throws when any of them fails.
  void start(const SetupHook& setup);
  int run();

  // What AppHandle offers.
  void emit_to(const std::string& window_label, const std::string& event, const boost::json::value& payload);
  void emit_all(const std::string& event, const boost::json::value& payload);
  ListenerId listen(const std::string& event, EventHandler handler);
  void unlisten(ListenerId id);
  bool manage(std::type_index type, std::shared_ptr<void> value);
  std::shared_ptr<void> state(std::type_index type) const;
  boost::asio::any_io_executor executor();
  void post_to_main(std::function<void()> task);
  bool open_url(const std::string& url);
  // How the test build's script answers the next dialog; never in a release build.
  std::optional<DialogAutoAnswer> scripted_dialog_answer();
  std::filesystem::path app_data_dir() const;
  const ShellConfig& config() const { return config_; }
  Backend& backend() { return *backend_; }
  AppHandle handle() { return AppHandle(shared_from_this()); }

  // From the backend, on the main thread.
  void on_page_message(const std::string& window_label, const std::string& text);
  void on_page_load(const std::string& window_label);
  void on_window_event(const std::string& window_label, WindowEventKind kind);
  // Answers true to close at once; otherwise the page is told and has up to two seconds.
  bool on_close_requested(const std::string& window_label);

  // The page's side of a close: the event it hears and the one it answers with.
  static constexpr const char* close_requested_event = "kalio://close-requested";
  static constexpr const char* close_ready_event = "kalio://close-ready";

 private:
  struct PageListener {
    std::uint64_t event_id;
    std::uint32_t handler;
  };
  struct HostListener {
    std::string event;
    EventHandler handler;
  };

  void answer_in_parts(const std::string& window_label, std::uint32_t callback, std::span<const std::uint8_t> bytes);
  InvokeResponder responder_for(const std::string& window_label, std::uint32_t callback, std::uint32_t error);
  void dispatch(Invoke invoke);
  void dispatch_module(Invoke invoke);
  void dispatch_plugin(Invoke invoke);
  // A window event on its way to the pages; no label means every window.
  struct OutgoingEvent {
    std::optional<std::string> window_label;
    std::string event;
    std::string payload_json;
  };
  using EventBatch = std::vector<OutgoingEvent>;
  void queue_for_pages(OutgoingEvent event);
  void deliver_batch(const std::shared_ptr<EventBatch>& batch);
  void deliver_to_page(const std::string& window_label, const std::string& event, const std::string& payload_json);
  // The script that hands the event to the window's page listeners; empty when none listens.
  std::string event_call(const std::string& window_label, const std::string& event,
                         const std::string& payload_json) const;
  void deliver_to_host(const PageEvent& event);
  void install_event_module();
  void finish_close(const std::string& window_label);

  // Byte results reach the page as Base64 in the scripts that answer it. From this size on
  // they go in parts of part_size bytes, which the page decodes into one array as they
  // arrive: no script, and no copy on either side, is ever much larger than a part.
  static constexpr std::size_t parts_threshold = 1024 * 1024;
  static constexpr std::size_t part_size = 1024 * 1024;

  std::unique_ptr<Backend> backend_;
  ShellConfig config_;
  std::map<std::string, std::unique_ptr<Plugin>> plugins_;  // keyed by name
  InvokeHandler invoke_handler_;
  std::map<std::string, std::map<std::string, ModuleOperation>> modules_;
  std::vector<std::string> windows_;
  std::vector<std::function<void(WindowConfig&)>> window_config_filters_;
  std::vector<std::function<void(const std::vector<std::string>&)>> scope_listeners_;
  std::map<std::string, std::uint64_t> closing_;  // window -> close attempt, main thread only
  std::map<std::string, ListenerId> closing_listeners_;
  std::uint64_t next_close_attempt_ = 1;

  // Main thread only: each window's page listeners by event name.
  std::map<std::string, std::map<std::string, std::vector<PageListener>>> page_listeners_;
  std::uint64_t next_page_event_id_ = 1;

  mutable std::mutex host_listeners_mutex_;
  std::map<ListenerId, HostListener> host_listeners_;
  ListenerId next_listener_id_ = 1;

  mutable std::mutex state_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> state_;

  // Events emitted while an earlier one waits for the main thread join its batch, which is
  // delivered in one evaluation per window. Any other task posted to the main thread closes
  // the batch, so events and posted tasks keep the order in which they were sent.
  std::mutex outbox_mutex_;
  std::shared_ptr<EventBatch> open_batch_;

  // The shell's runtime, started at its first use. Declared last: its workers are joined
  // before any other member goes. A task must not let an exception escape (Asio's pool ends
  // the process then): commands reject through run_command, coroutines are detached.
  std::once_flag runtime_started_;
  std::optional<boost::asio::thread_pool> runtime_;
};

// The running application behind a handle, for the shell's own plugins.
std::shared_ptr<AppCore> core_of(const AppHandle& app);

}  // namespace kestrolune::shell
