#pragma once
// A listener's run() checked against a time limit instead of left to CTest's time-out.
#include "kestrolune/kb_mouse/input_backend.hpp"

#include <chrono>
#include <future>

namespace kb_mouse_test {

// Whether run() returns within the limit, run on a thread of its own. A run still going at the
// limit is stopped so that the test ends with a failure instead of hanging until CTest's time-out.
inline bool run_returns_within(kestrolune::kb_mouse::KeyListener& listener, kestrolune::kb_mouse::KeyEventSink& sink,
                               std::chrono::milliseconds limit) {
  auto running = std::async(std::launch::async, [&] { listener.run(sink); });
  if (running.wait_for(limit) == std::future_status::ready) return true;
  listener.stop();
  return false;  // the future's destructor waits for that run to end
}

}  // namespace kb_mouse_test
