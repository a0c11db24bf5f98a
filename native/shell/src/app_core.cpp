/*
 * Implements the running application: the constructor wires the backend, the configuration and the
 * shared parts together and installs the built-in modules, and start() sets up the plugins,
 * registers the application's scheme and the asset scheme, creates the configured window and then
 * runs the setup hook. The backend's window callbacks and the application scheme's handler hold
 * only weak pointers, so a call that arrives after the core is gone does nothing, or answers 503.
 * When a page loads or its window is destroyed, that window's page listeners and outbox state are
 * reset, and destroying the last window quits the backend with code 0. All page room questions go
 * to the outbox budget's account for that window.
 */
#include "app_core.hpp"

#include "asset_protocol.hpp"
#include "asset_server.hpp"
#include "kestrolune/shell/test_hooks.hpp"
#include "modules/builtin_modules.hpp"
#include "open_pattern.hpp"
#include "page_runtime.hpp"
#include "private_directory.hpp"

#include <boost/asio/post.hpp>

#include <utility>

namespace kestrolune::shell {
namespace json = boost::json;

// owner_ keeps a lambda rather than a weak pointer because weak_from_this() stays empty until
// make_shared has finished building the core; the lambda reads it afresh on each call. backend_ is
// declared first, so *backend_ is valid when window_setup_, outbox_ and close_ are built from it.
AppCore::AppCore(std::unique_ptr<Backend> backend, ShellConfig config)
    : backend_(std::move(backend)),
      config_(std::move(config)),
      owner_([this] { return std::weak_ptr<void>(weak_from_this()); }),
      window_setup_(std::make_shared<WindowSetup>(*backend_)),
      file_scope_(std::make_shared<FileScope>()),
      outbox_(*backend_, windows_, page_listeners_, owner_, config_.page_budget),
      router_(registry_, outbox_, owner_),
      close_(*backend_, registry_, page_listeners_, host_listeners_, outbox_, runtime_, owner_) {
  // Registering these as managed state lets code that looks state up by type reach the same
  // instances that start() and grant_paths() use.
  state_.manage(std::type_index(typeid(WindowSetup)), window_setup_);
  state_.manage(std::type_index(typeid(FileScope)), file_scope_);
  install_event_module({registry_, page_listeners_, host_listeners_, outbox_, windows_});
  // The modules are installed here, before start() runs the plugin setups.
  install_dialog_module(*this);
  install_fs_module(*this);
  install_shell_module(*this);
}

std::optional<DialogAutoAnswer> AppCore::scripted_dialog_answer() {
#ifdef KESTROLUNE_TEST_BUILD
  // Each call pops one scripted answer, so the answers are used in the order the dialogs come;
  // once the script is empty the result is nothing.
  if (auto script = state_.get<test_hooks::ScriptedDialogs>()) {
    if (auto a = script->pop()) return DialogAutoAnswer{a->accept, a->paths};
  }
#endif
  return std::nullopt;
}

void AppCore::start(const SetupHook& setup) {
  const AppHandle app = handle();
  registry_.set_up_plugins(app);

  // If the core is destroyed while the backend still serves requests, the handler answers 503
  // instead of reading a freed configuration.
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

  // Serving local files needs no core state, so this handler captures nothing.
  backend_->register_scheme("asset", [](const SchemeRequest& request) { return serve_local_file(request); });

  WindowConfig window = config_.window;
  // The filters change a copy; config_.window stays as configured.
  window_setup_->apply_filters(window);
  std::string init_script = page_runtime_script(window.label);
#ifdef KESTROLUNE_TEST_BUILD
  if (auto extra = state_.get<test_hooks::PageInitScript>()) init_script += "\n" + extra->script;
#endif
  backend_->create_window(window, config_.scheme, config_.scheme + "://localhost/" + window.url, init_script,
                          window_callbacks());
  // The window is listed only after its creation; destroying it removes it again, and the last
  // removal quits.
  windows_.add(window.label);

  // The setup hook runs last, so it already finds the window and every plugin set up.
  if (setup) setup(app);
}

WindowCallbacks AppCore::window_callbacks() {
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
    // With the core gone, the callback answers true without asking the close protocol.
    return !self || self->on_close_requested(label);
  };
  callbacks.on_external_navigation = [weak](const std::string& url) {
    if (auto self = weak.lock()) self->open_url(url);
  };
  return callbacks;
}

void AppCore::emit_to(const std::string& window_label, const std::string& event, const json::value& payload,
                      PageCharge claim) {
  outbox_.queue_for_pages(PageEventOutbox::OutgoingEvent{window_label, event, json::serialize(payload)},
                          std::move(claim));
}

void AppCore::emit_all(const std::string& event, const json::value& payload) {
  outbox_.queue_for_pages(PageEventOutbox::OutgoingEvent{std::nullopt, event, json::serialize(payload)});
}

bool AppCore::page_has_room(const std::string& window_label) {
  return outbox_.budget().account(window_label)->has_room();
}

// A charge comes back only when the bytes fit the window's budget; the caller hands it to emit_to
// as the claim.
std::optional<PageCharge> AppCore::try_claim_page_room(const std::string& window_label, std::size_t bytes) {
  return outbox_.budget().account(window_label)->try_charge(bytes);
}

void AppCore::when_page_has_room(const std::string& window_label, std::function<void()> ready) {
  // The account calls back on whichever thread makes room (mostly the main thread): the
  // producer goes on on the runtime. Nothing goes on once the application is ending: its
  // runtime may be gone before the last waits are let go.
  outbox_.budget().account(window_label)->when_room([weak = weak_from_this(), ready = std::move(ready)] {
    if (auto self = weak.lock()) boost::asio::post(self->executor(), ready);
  });
}

void AppCore::on_page_load(const std::string& window_label) {
  // The new document registers its own listeners; the old page's are gone with it.
  page_listeners_.forget_window(window_label);
  outbox_.page_loaded(window_label);
  registry_.notify_page_load(window_label);
}

void AppCore::on_window_event(const std::string& window_label, WindowEventKind kind) {
  registry_.notify_window_event(window_label, kind);
  if (kind == WindowEventKind::Destroyed) {
    page_listeners_.forget_window(window_label);
    close_.on_destroyed(window_label);
    // remove() reports whether this was the last window, which decides the quit below.
    const bool last = windows_.remove(window_label);
    // Nothing more goes to its page, and nothing waits for its evaluations.
    outbox_.window_gone(window_label);
    if (last) backend_->quit(0);
  }
}

bool AppCore::open_url(const std::string& url) {
  // A URL that url_may_open refuses returns false and never reaches the backend.
  if (!url_may_open(url)) return false;
  return backend_->open_default(url);
}

std::filesystem::path AppCore::app_data_dir() const {
  auto dir = backend_->user_data_dir() / config_.identifier;
  // The directory is made private on every call, not only the first.
  make_private_directory(dir);
  return dir;
}

}  // namespace kestrolune::shell
