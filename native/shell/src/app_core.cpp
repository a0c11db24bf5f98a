#include "app_core.hpp"

#include "asset_protocol.hpp"
#include "asset_server.hpp"
#include "invoke_message.hpp"
#include "kestrolune/common/base64.hpp"
#include "kestrolune/shell/test_hooks.hpp"
#include "modules/builtin_modules.hpp"
#include "open_pattern.hpp"
#include "page_runtime.hpp"
#include "private_directory.hpp"
#include "updater/updater.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kestrolune::shell {
namespace json = boost::json;

namespace {

// Operations of the shell that the page may never use, whatever the page sends.
bool module_refused(const std::string& module) {
  static const char* refused[] = {"Notification", "Process",        "Window",    "App",
                                  "Cli",          "GlobalShortcut", "Clipboard", "Http"};
  return std::any_of(std::begin(refused), std::end(refused), [&](const char* m) { return module == m; });
}

std::string not_allowed(const std::string& module, const std::string& operation) {
  return "the page may not use " + module + "." + operation;
}

}  // namespace

AppCore::AppCore(std::unique_ptr<Backend> backend, ShellConfig config)
    : backend_(std::move(backend)), config_(std::move(config)) {
  install_event_module();
  install_dialog_module(*this);
  install_fs_module(*this);
  install_shell_module(*this);
}

AppCore::~AppCore() {
  if (runtime_) {
    runtime_->stop();
    runtime_->join();
  }
}

std::optional<DialogAutoAnswer> AppCore::scripted_dialog_answer() {
#ifdef KESTROLUNE_TEST_BUILD
  if (auto script = state(std::type_index(typeid(test_hooks::ScriptedDialogs)))) {
    if (auto a = std::static_pointer_cast<test_hooks::ScriptedDialogs>(script)->pop())
      return DialogAutoAnswer{a->accept, a->paths};
  }
#endif
  return std::nullopt;
}

void AppCore::add_plugin(std::unique_ptr<Plugin> plugin) {
  const auto name = plugin->name();
  if (plugins_.count(name)) throw std::runtime_error("plugin " + name + " registered twice");
  plugins_[name] = std::move(plugin);
}

void AppCore::set_invoke_handler(InvokeHandler handler) { invoke_handler_ = std::move(handler); }

void AppCore::add_module_operation(const std::string& module, const std::string& operation, ModuleOperation op) {
  modules_[module][operation] = std::move(op);
}

void AppCore::add_window_config_filter(std::function<void(WindowConfig&)> filter) {
  window_config_filters_.push_back(std::move(filter));
}

void AppCore::add_scope_listener(std::function<void(const std::vector<std::string>&)> listener) {
  scope_listeners_.push_back(std::move(listener));
}

void AppCore::grant_paths(const std::vector<std::string>& paths) {
  for (const auto& l : scope_listeners_) {
    try {
      l(paths);
    } catch (...) {
    }
  }
}

void AppCore::start(const SetupHook& setup) {
  const AppHandle app = handle();
  for (auto& [name, plugin] : plugins_) {
    try {
      plugin->setup(app);
    } catch (const std::exception& e) {
      throw std::runtime_error("plugin " + name + " failed to set up: " + e.what());
    }
  }

  backend_->register_scheme(config_.scheme, [weak = weak_from_this()](const SchemeRequest& request) {
    auto self = weak.lock();
    if (!self) {
      SchemeResponse gone;
      gone.status = 503;
      gone.reason = "Service Unavailable";
      return gone;
    }
    return serve_asset(self->config_.assets, self->config_.content_security_policy, request);
  });

  backend_->register_scheme("asset", [](const SchemeRequest& request) { return serve_local_file(request); });

  WindowConfig window = config_.window;
  for (const auto& filter : window_config_filters_) filter(window);
  WindowCallbacks callbacks;
  std::weak_ptr<AppCore> weak = weak_from_this();
  callbacks.on_message = [weak](const std::string& label, const std::string& text) {
    if (auto self = weak.lock()) self->on_page_message(label, text);
  };
  callbacks.on_page_load = [weak](const std::string& label) {
    if (auto self = weak.lock()) self->on_page_load(label);
  };
  callbacks.on_window_event = [weak](const std::string& label, WindowEventKind kind) {
    if (auto self = weak.lock()) self->on_window_event(label, kind);
  };
  callbacks.on_close_requested = [weak](const std::string& label) {
    auto self = weak.lock();
    return !self || self->on_close_requested(label);
  };
  callbacks.on_external_navigation = [weak](const std::string& url) {
    if (auto self = weak.lock()) self->open_url(url);
  };
  std::string init_script = page_runtime_script(window.label);
#ifdef KESTROLUNE_TEST_BUILD
  if (auto extra = state(std::type_index(typeid(test_hooks::PageInitScript))))
    init_script += "\n" + std::static_pointer_cast<test_hooks::PageInitScript>(extra)->script;
#endif
  backend_->create_window(window, config_.scheme, config_.scheme + "://localhost/" + window.url, init_script,
                          std::move(callbacks));
  windows_.push_back(window.label);

  if (setup) setup(app);
  start_update_check(shared_from_this());
}

int AppCore::run() { return backend_->run(); }

// ---- window events -------------------------------------------------------------------

void AppCore::emit_to(const std::string& window_label, const std::string& event, const json::value& payload) {
  queue_for_pages(OutgoingEvent{window_label, event, json::serialize(payload)});
}

void AppCore::emit_all(const std::string& event, const json::value& payload) {
  queue_for_pages(OutgoingEvent{std::nullopt, event, json::serialize(payload)});
}

void AppCore::queue_for_pages(OutgoingEvent event) {
  // Posted under the lock: a task posted by another thread cannot slip between this batch's
  // opening and its place in the main thread's queue.
  std::lock_guard lock(outbox_mutex_);
  if (!open_batch_) {
    open_batch_ = std::make_shared<EventBatch>();
    backend_->post_to_main([weak = weak_from_this(), batch = open_batch_] {
      if (auto self = weak.lock()) self->deliver_batch(batch);
    });
  }
  open_batch_->push_back(std::move(event));
}

namespace {

// One evaluation carries at most about this much script; a larger batch takes several.
constexpr std::size_t batch_script_limit = 256 * 1024;

// Each event is a call of one function with its listeners' handler and listener ids and the
// event: a function of its own per event would cost the page a compilation each. A listener
// that throws is reported as uncaught and keeps no other listener from its events.
constexpr std::string_view batch_script_head =
    "(function(i){function d(l,e){for(var k=0;k<l.length;k+=2){"
    "try{i.runCallback(l[k],Object.assign({},e,{id:l[k+1]}))}catch(x){reportError(x)}}}";
constexpr std::string_view batch_script_tail = "})(window.__KALIO_INTERNALS__)";

}  // namespace

void AppCore::deliver_batch(const std::shared_ptr<EventBatch>& batch) {
  {
    std::lock_guard lock(outbox_mutex_);
    if (open_batch_ == batch) open_batch_.reset();
  }
  // Each window's script, in the order the events were emitted.
  std::map<std::string, std::string> scripts;
  const auto flush = [this](const std::string& label, std::string& script) {
    if (script.empty()) return;
    script += batch_script_tail;
    backend_->evaluate_script(label, script);
    script.clear();
  };
  for (const auto& queued : *batch) {
    const std::vector<std::string> labels = queued.window_label ? std::vector{*queued.window_label} : windows_;
    for (const auto& label : labels) {
      auto call = event_call(label, queued.event, queued.payload_json);
      if (call.empty()) continue;
      auto& script = scripts[label];
      if (script.empty()) script = batch_script_head;
      script += call;
      if (script.size() >= batch_script_limit) flush(label, script);
    }
  }
  for (auto& [label, script] : scripts) flush(label, script);
}

void AppCore::deliver_to_page(const std::string& window_label, const std::string& event,
                              const std::string& payload_json) {
  auto call = event_call(window_label, event, payload_json);
  if (call.empty()) return;
  backend_->evaluate_script(window_label, std::string(batch_script_head) + call + std::string(batch_script_tail));
}

std::string AppCore::event_call(const std::string& window_label, const std::string& event,
                                const std::string& payload_json) const {
  auto window = page_listeners_.find(window_label);
  if (window == page_listeners_.end()) return {};
  auto listeners = window->second.find(event);
  if (listeners == window->second.end() || listeners->second.empty()) return {};
  // One call per event, however many listeners it reaches: [handler, listener id, ...].
  std::string call = "d([";
  for (const auto& l : listeners->second) {
    if (call.size() > 3) call += ',';
    call += std::to_string(l.handler) + "," + std::to_string(l.event_id);
  }
  call += "],{event:" + json::serialize(json::value(event)) +
          ",windowLabel:" + json::serialize(json::value(window_label)) + ",payload:" + payload_json + "});";
  return call;
}

ListenerId AppCore::listen(const std::string& event, EventHandler handler) {
  std::lock_guard lock(host_listeners_mutex_);
  const auto id = next_listener_id_++;
  host_listeners_[id] = HostListener{event, std::move(handler)};
  return id;
}

void AppCore::unlisten(ListenerId id) {
  std::lock_guard lock(host_listeners_mutex_);
  host_listeners_.erase(id);
}

void AppCore::deliver_to_host(const PageEvent& event) {
  std::vector<EventHandler> handlers;
  {
    std::lock_guard lock(host_listeners_mutex_);
    for (const auto& [id, l] : host_listeners_)
      if (l.event == event.name) handlers.push_back(l.handler);
  }
  for (const auto& h : handlers) {
    try {
      h(event);
    } catch (...) {
      // A failing listener must not stop the others or the page's call.
    }
  }
}

void AppCore::install_event_module() {
  add_module_operation("Event", "listen", [this](Invoke invoke) {
    run_command(invoke, [this](Invoke& call) {
      auto event = call.arg<std::string>("event");
      auto handler = call.arg<std::uint32_t>("handler");
      const auto id = next_page_event_id_++;
      page_listeners_[call.window_label()][event].push_back(PageListener{id, handler});
      call.resolve(id);
    });
  });
  add_module_operation("Event", "unlisten", [this](Invoke invoke) {
    run_command(invoke, [this](Invoke& call) {
      auto event = call.arg<std::string>("event");
      auto id = call.arg<std::uint64_t>("eventId");
      auto& list = page_listeners_[call.window_label()][event];
      std::erase_if(list, [id](const PageListener& l) { return l.event_id == id; });
      call.resolve(nullptr);
    });
  });
  add_module_operation("Event", "emit", [this](Invoke invoke) {
    run_command(invoke, [this](Invoke& call) {
      PageEvent event;
      event.name = call.arg<std::string>("event");
      event.window_label = call.window_label();
      auto target = call.arg_or<std::string>("windowLabel", "");
      if (auto* p = call.args().if_contains("payload")) event.payload = *p;
      call.resolve(nullptr);
      deliver_to_host(event);
      const auto text = json::serialize(event.payload);
      if (target.empty()) {
        for (const auto& label : windows_) deliver_to_page(label, event.name, text);
      } else {
        deliver_to_page(target, event.name, text);
      }
    });
  });
}

// ---- invoke routing ------------------------------------------------------------------

InvokeResponder AppCore::responder_for(const std::string& window_label, std::uint32_t callback, std::uint32_t error) {
  return [weak = weak_from_this(), window_label, callback, error](const InvokeAnswer& answer) {
    auto self = weak.lock();
    if (!self) return;
    std::string argument;
    if (answer.bytes && answer.bytes->size() >= parts_threshold) {
      const auto target = answer.ok ? callback : error;
      self->post_to_main([weak, window_label, target, bytes = answer.bytes] {
        if (auto core = weak.lock()) core->answer_in_parts(window_label, target, *bytes);
      });
      return;
    }
    if (answer.bytes) {
      argument = "window.__KALIO_INTERNALS__.bytes(\"" + common::base64_encode(*answer.bytes) + "\")";
    } else {
      argument = json::serialize(answer.value);
    }
    auto script = callback_script(answer.ok ? callback : error, argument);
    self->post_to_main([weak, window_label, script = std::move(script)] {
      if (auto core = weak.lock()) core->backend_->evaluate_script(window_label, script);
    });
  };
}

void AppCore::answer_in_parts(const std::string& window_label, std::uint32_t callback,
                              std::span<const std::uint8_t> bytes) {
  // One main-thread step: the parts reach the page in order, and a page that replaces this
  // one before they arrive has no callback of that id, so it drops them.
  if (std::find(windows_.begin(), windows_.end(), window_label) == windows_.end()) return;
  const std::string total = std::to_string(bytes.size());
  const std::string key = std::to_string(callback);
  for (std::size_t offset = 0; offset < bytes.size(); offset += part_size) {
    const auto part = bytes.subspan(offset, std::min(part_size, bytes.size() - offset));
    backend_->evaluate_script(window_label, "window.__KALIO_INTERNALS__.bytesPart(" + key + "," +
                                                std::to_string(offset) + "," + total + ",\"" +
                                                common::base64_encode(part) + "\")");
  }
  backend_->evaluate_script(window_label,
                            callback_script(callback, "window.__KALIO_INTERNALS__.bytesTake(" + key + ")"));
}

void AppCore::on_page_message(const std::string& window_label, const std::string& text) {
  auto message = read_invoke_message(text);
  if (!message) return;  // not a call: nobody waits for an answer
  auto responder = responder_for(window_label, message->callback, message->error);
  if (auto* why = std::get_if<std::string>(&message->args)) {
    responder(InvokeAnswer{false, json::value(*why), nullptr});
    return;
  }
  dispatch(Invoke(std::move(message->cmd), std::move(std::get<json::object>(message->args)), window_label,
                  std::move(responder), handle()));
}

void AppCore::dispatch(Invoke invoke) {
  const auto& cmd = invoke.command();
  if (cmd == "kalio") return dispatch_module(std::move(invoke));
  if (cmd.rfind("plugin:", 0) == 0) return dispatch_plugin(std::move(invoke));
  if (!invoke_handler_) {
    invoke.reject(json::value("command " + cmd + " not found"));
    return;
  }
  // The handler matches the name and spawns; an exception it throws is its answer.
  try {
    invoke_handler_(std::move(invoke));
  } catch (...) {
  }
}

void AppCore::dispatch_module(Invoke invoke) {
  std::string module, operation;
  json::object message;
  if (auto* m = invoke.args().if_contains("__kalioModule"); m && m->is_string()) module = m->as_string();
  if (auto* msg = invoke.args().if_contains("message"); msg && msg->is_object()) message = msg->as_object();
  if (auto* op = message.if_contains("cmd"); op && op->is_string()) operation = op->as_string();
  message.erase("cmd");

  auto reject = [&](const std::string& text) { invoke.reject(json::value(text)); };
  if (module_refused(module)) return reject(not_allowed(module, operation));
  auto m = modules_.find(module);
  if (m == modules_.end()) return reject(not_allowed(module, operation));
  auto op = m->second.find(operation);
  if (op == m->second.end()) return reject(not_allowed(module, operation));
  const std::string label = invoke.window_label();
  op->second(Invoke(
      module + "." + operation, std::move(message), label,
      [outer = std::make_shared<Invoke>(std::move(invoke))](InvokeAnswer a) {
        if (a.bytes) return outer->resolve_bytes(std::vector<std::uint8_t>(*a.bytes));
        if (a.ok) return outer->resolve(std::move(a.value));
        outer->reject(std::move(a.value));
      },
      handle()));
}

void AppCore::dispatch_plugin(Invoke invoke) {
  // "plugin:" + name + "|" + command
  const auto& cmd = invoke.command();
  const auto bar = cmd.find('|');
  const std::string name = cmd.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
  const std::string command = bar == std::string::npos ? std::string() : cmd.substr(bar + 1);
  auto it = plugins_.find(name);
  if (it == plugins_.end()) {
    invoke.reject(json::value("plugin " + name + " not found"));
    return;
  }
  Plugin* plugin = it->second.get();
  // Plugin commands run on the shell's runtime, never on the main thread.
  boost::asio::post(executor(), [plugin, command, call = std::make_shared<Invoke>(std::move(invoke))] {
    run_command(*call, [&](Invoke& c) {
      if (!plugin->handle_command(command, c) && !c.answered())
        c.reject(json::value("command " + command + " not found"));
    });
  });
}

void AppCore::on_page_load(const std::string& window_label) {
  // The new document registers its own listeners; the old page's are gone with it.
  page_listeners_.erase(window_label);
  for (auto& [name, plugin] : plugins_) {
    try {
      plugin->on_page_load(window_label);
    } catch (...) {
    }
  }
}

void AppCore::on_window_event(const std::string& window_label, WindowEventKind kind) {
  for (auto& [name, plugin] : plugins_) {
    try {
      plugin->on_window_event(window_label, kind);
    } catch (...) {
    }
  }
  if (kind == WindowEventKind::Destroyed) {
    page_listeners_.erase(window_label);
    closing_.erase(window_label);
    std::erase(windows_, window_label);
    if (windows_.empty()) backend_->quit(0);
  }
}

bool AppCore::on_close_requested(const std::string& window_label) {
  if (closing_.count(window_label)) return false;  // already waiting for the page
  for (auto& [name, plugin] : plugins_) {
    try {
      plugin->on_window_event(window_label, WindowEventKind::CloseRequested);
    } catch (...) {
    }
  }
  auto window = page_listeners_.find(window_label);
  const bool page_listens = window != page_listeners_.end() && window->second.count(close_requested_event) &&
                            !window->second[close_requested_event].empty();
  if (!page_listens) return true;

  // Let the page finish its work (the editor saves): close when it answers, or after two
  // seconds whatever it does. Each listener answers for its own work, so the window waits
  // for as many answers as there are listeners; the first one done must not cut off the rest.
  const auto attempt = next_close_attempt_++;
  closing_[window_label] = attempt;
  auto weak = weak_from_this();
  auto listener = std::make_shared<ListenerId>(0);
  auto answers_due = std::make_shared<std::size_t>(window->second[close_requested_event].size());
  *listener = listen(close_ready_event, [weak, window_label, answers_due](const PageEvent& e) {
    if (e.window_label != window_label) return;
    if (*answers_due > 1) {
      --*answers_due;
      return;
    }
    if (auto self = weak.lock()) self->finish_close(window_label);
  });
  auto timer = std::make_shared<boost::asio::steady_timer>(executor(), std::chrono::seconds(2));
  timer->async_wait([weak, window_label, attempt, timer](const boost::system::error_code&) {
    auto self = weak.lock();
    if (!self) return;
    self->post_to_main([weak, window_label, attempt] {
      auto core = weak.lock();
      if (!core) return;
      auto it = core->closing_.find(window_label);
      if (it != core->closing_.end() && it->second == attempt) core->finish_close(window_label);
    });
  });
  closing_listeners_[window_label] = *listener;
  deliver_to_page(window_label, close_requested_event, "null");
  return false;
}

void AppCore::finish_close(const std::string& window_label) {
  if (!closing_.erase(window_label)) return;
  if (auto it = closing_listeners_.find(window_label); it != closing_listeners_.end()) {
    unlisten(it->second);
    closing_listeners_.erase(it);
  }
  backend_->close_window(window_label);
}

// ---- state, runtime and services -----------------------------------------------------

bool AppCore::manage(std::type_index type, std::shared_ptr<void> value) {
  std::lock_guard lock(state_mutex_);
  return state_.emplace(type, std::move(value)).second;
}

std::shared_ptr<void> AppCore::state(std::type_index type) const {
  std::lock_guard lock(state_mutex_);
  auto it = state_.find(type);
  return it == state_.end() ? nullptr : it->second;
}

boost::asio::any_io_executor AppCore::executor() {
  std::call_once(runtime_started_, [this] { runtime_.emplace(std::max(2u, std::thread::hardware_concurrency())); });
  return runtime_->get_executor();
}

void AppCore::post_to_main(std::function<void()> task) {
  // Events emitted after this task wait for it (see open_batch_).
  std::lock_guard lock(outbox_mutex_);
  open_batch_.reset();
  backend_->post_to_main(std::move(task));
}

bool AppCore::open_url(const std::string& url) {
  if (!url_may_open(url)) return false;
  return backend_->open_default(url);
}

std::filesystem::path AppCore::app_data_dir() const {
  auto dir = backend_->user_data_dir() / config_.identifier;
  make_private_directory(dir);
  return dir;
}

}  // namespace kestrolune::shell
