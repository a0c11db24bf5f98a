#pragma once
// The host's listeners for events the page emits. Safe from any thread; handlers run on
// the thread that delivers (the main thread).
#include "kestrolune/shell/app_handle.hpp"

#include <map>
#include <mutex>
#include <string>

namespace kestrolune::shell {

class HostListeners {
 public:
  ListenerId listen(const std::string& event, EventHandler handler);
  void unlisten(ListenerId id);
  // Every listener of the event hears it; one that throws keeps none of the others from it.
  void deliver(const PageEvent& event) const;

 private:
  struct Listener {
    std::string event;
    EventHandler handler;
  };
  mutable std::mutex mutex_;
  std::map<ListenerId, Listener> listeners_;
  ListenerId next_id_ = 1;
};

}  // namespace kestrolune::shell
