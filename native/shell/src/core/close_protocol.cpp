#include "close_protocol.hpp"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <memory>

namespace kestrolune::shell {

CloseProtocol::CloseProtocol(Backend& backend, PluginRegistry& registry, const PageListeners& page_listeners,
                             HostListeners& host_listeners, PageEventOutbox& outbox, ShellRuntime& runtime,
                             WeakOwner owner)
    : backend_(backend),
      registry_(registry),
      page_listeners_(page_listeners),
      host_listeners_(host_listeners),
      outbox_(outbox),
      runtime_(runtime),
      owner_(std::move(owner)) {}

bool CloseProtocol::on_close_requested(const std::string& window_label) {
  if (closing_.count(window_label)) return false;  // already waiting for the page
  registry_.notify_window_event(window_label, WindowEventKind::CloseRequested);
  const auto listening = page_listeners_.of(window_label, close_requested_event).size();
  if (listening == 0) return true;

  // Let the page finish its work (the editor saves): close when it answers, or after two
  // seconds whatever it does. Each listener answers for its own work, so the window waits
  // for as many answers as there are listeners; the first one done must not cut off the rest.
  const auto attempt = next_close_attempt_++;
  closing_[window_label] = attempt;
  const auto owner = owner_();
  auto answers_due = std::make_shared<std::size_t>(listening);
  const auto listener =
      host_listeners_.listen(close_ready_event, [this, owner, window_label, answers_due](const PageEvent& e) {
        if (e.window_label != window_label) return;
        if (*answers_due > 1) {
          --*answers_due;
          return;
        }
        if (auto alive = owner.lock()) finish_close(window_label);
      });
  auto timer = std::make_shared<boost::asio::steady_timer>(runtime_.executor(), std::chrono::seconds(2));
  timer->async_wait([this, owner, window_label, attempt, timer](const boost::system::error_code&) {
    auto alive = owner.lock();
    if (!alive) return;
    outbox_.post_to_main([this, owner, window_label, attempt] {
      auto still = owner.lock();
      if (!still) return;
      auto it = closing_.find(window_label);
      if (it != closing_.end() && it->second == attempt) finish_close(window_label);
    });
  });
  closing_listeners_[window_label] = listener;
  outbox_.deliver_to_page(window_label, close_requested_event, "null");
  return false;
}

void CloseProtocol::on_destroyed(const std::string& window_label) { closing_.erase(window_label); }

void CloseProtocol::finish_close(const std::string& window_label) {
  if (!closing_.erase(window_label)) return;
  if (auto it = closing_listeners_.find(window_label); it != closing_listeners_.end()) {
    host_listeners_.unlisten(it->second);
    closing_listeners_.erase(it);
  }
  backend_.close_window(window_label);
}

}  // namespace kestrolune::shell
