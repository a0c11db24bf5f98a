#include "kestrolune/midi/port_watcher.hpp"

namespace kestrolune::midi {

PortWatcher::PortWatcher(MidiConnections& connections, EventSink sink, std::chrono::milliseconds period)
    : connections_(connections), sink_(std::move(sink)), period_(period), thread_([this] { run(); }) {}

PortWatcher::~PortWatcher() {
  {
    std::lock_guard guard(stop_mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  thread_.join();
}

void PortWatcher::run() {
  for (;;) {
    try {
      auto lists = connections_.refresh_ports();
      sink_(kStateChangeEvent, state_change_payload(lists.inputs, lists.outputs));
    } catch (...) {
      // Neither a device nor the page may stop the watcher; the next cycle tries again.
    }
    std::unique_lock guard(stop_mutex_);
    if (stop_cv_.wait_for(guard, period_, [this] { return stopping_; })) return;
  }
}

}  // namespace kestrolune::midi
