/*
 * Implements MidiBackend from public fields the test fills in: list_ports returns `inputs` or
 * `outputs`, an open succeeds only for a listed name, and an opened output appends each message to
 * `sent`. Every backend call first goes through pass(), which records the calling thread, counts
 * itself as waiting and blocks while hold() is in effect, until release() wakes it. With
 * await_waiting a test can hold the backend, wait until n calls are stuck, and check what a hung
 * MIDI system does to the caller.
 */
#include "midi_fake_backend.hpp"

#include <utility>

namespace kestrolune::midi::test {
namespace {

class FakeInput : public InputConnection {};

class FakeOutput : public OutputConnection {
 public:
  explicit FakeOutput(FakeBackend& backend) : backend_(backend) {}
  // pass() comes before recording, so while the backend is held a send is not yet listed in
  // `sent`.
  void send(std::span<const std::uint8_t> message, const SendProgress&) override {
    backend_.pass();
    backend_.sent.emplace_back(message.begin(), message.end());
  }

 private:
  FakeBackend& backend_;
};

// An unknown name throws kFailedToFindPort before `fail_open` is looked at, so that failure stays
// armed; std::exchange clears it, so it fires once, on the next open of either direction that
// finds its port.
void check_open(FakeBackend& backend, const std::vector<std::optional<std::string>>& names, const std::string& name) {
  backend.pass();
  if (!find_first_port(names, name)) throw MidiError(kFailedToFindPort);
  if (auto fail = std::exchange(backend.fail_open, nullptr)) fail();
}

}  // namespace

void FakeBackend::hold() {
  std::lock_guard guard(gate_mutex_);
  held_ = true;
}

void FakeBackend::release() {
  {
    std::lock_guard guard(gate_mutex_);
    held_ = false;
  }
  gate_cv_.notify_all();
}

void FakeBackend::pass() {
  std::unique_lock guard(gate_mutex_);
  last_caller_ = std::this_thread::get_id();
  ++waiting_;
  // Wakes await_waiting, which sleeps on the same condition variable, so it sees the raised count.
  gate_cv_.notify_all();
  gate_cv_.wait(guard, [this] { return !held_; });
  --waiting_;
}

std::thread::id FakeBackend::last_caller() {
  std::lock_guard guard(gate_mutex_);
  return last_caller_;
}

void FakeBackend::await_waiting(std::size_t n) {
  std::unique_lock guard(gate_mutex_);
  gate_cv_.wait(guard, [&] { return waiting_ >= n; });
}

std::vector<std::optional<std::string>> FakeBackend::list_ports(Direction direction) {
  pass();
  return direction == Direction::Input ? inputs : outputs;
}

std::unique_ptr<InputConnection> FakeBackend::open_input(const std::string& name, MessageCallback) {
  check_open(*this, inputs, name);
  return std::make_unique<FakeInput>();
}

std::unique_ptr<OutputConnection> FakeBackend::open_output(const std::string& name) {
  check_open(*this, outputs, name);
  return std::make_unique<FakeOutput>(*this);
}

}  // namespace kestrolune::midi::test
