#pragma once
// Reports both port lists to the page once per period on its own thread, and lets the
// connections drop ports that have gone. The first cycle runs at once.
#include "kestrolune/midi/connections.hpp"
#include "kestrolune/midi/events.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrolune::midi {

class PortWatcher {
 public:
  static constexpr std::chrono::milliseconds kDefaultPeriod{1000};

  PortWatcher(MidiConnections& connections, EventSink sink, std::chrono::milliseconds period = kDefaultPeriod);
  // Stops the thread (within one cycle's device calls) and joins it.
  ~PortWatcher();
  PortWatcher(const PortWatcher&) = delete;
  PortWatcher& operator=(const PortWatcher&) = delete;

 private:
  void run();

  MidiConnections& connections_;
  EventSink sink_;
  std::chrono::milliseconds period_;
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kestrolune::midi
