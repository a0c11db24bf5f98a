#include "host_listeners.hpp"

#include <vector>

namespace kestrolune::shell {

ListenerId HostListeners::listen(const std::string& event, EventHandler handler) {
  std::lock_guard lock(mutex_);
  const auto id = next_id_++;
  listeners_[id] = Listener{event, std::move(handler)};
  return id;
}

void HostListeners::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void HostListeners::deliver(const PageEvent& event) const {
  // Called without the lock held: a handler may listen or unlisten.
  std::vector<EventHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, l] : listeners_)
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

}  // namespace kestrolune::shell
