#pragma once
// A backend whose port lists and failures the test sets by hand.
#include "kestrolune/midi/backend.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrolune::midi::test {

class FakeBackend : public MidiBackend {
 public:
  std::vector<std::optional<std::string>> inputs;
  std::vector<std::optional<std::string>> outputs;
  // When set, thrown by the next open of either direction.
  std::function<void()> fail_open;
  std::vector<std::vector<std::uint8_t>> sent;

  // While held, every call into the backend waits, as with a MIDI system that hangs.
  void hold();
  void release();
  // Waits while held; each call does this first.
  void pass();
  // Returns once `n` calls are waiting.
  void await_waiting(std::size_t n);
  // The thread of the latest call.
  std::thread::id last_caller();

  std::vector<std::optional<std::string>> list_ports(Direction direction) override;
  std::unique_ptr<InputConnection> open_input(const std::string& name, MessageCallback callback) override;
  std::unique_ptr<OutputConnection> open_output(const std::string& name) override;

 private:
  std::mutex gate_mutex_;
  std::condition_variable gate_cv_;
  bool held_ = false;
  std::size_t waiting_ = 0;
  std::thread::id last_caller_;
};

}  // namespace kestrolune::midi::test
