#include "midi_fake_backend.hpp"

#include <utility>

namespace kestrolune::midi::test {
namespace {

class FakeInput : public InputConnection {};

class FakeOutput : public OutputConnection {
 public:
  explicit FakeOutput(FakeBackend& backend) : backend_(backend) {}
  void send(std::span<const std::uint8_t> message) override {
    backend_.sent.emplace_back(message.begin(), message.end());
  }

 private:
  FakeBackend& backend_;
};

void check_open(FakeBackend& backend, const std::vector<std::optional<std::string>>& names, const std::string& name) {
  if (!find_first_port(names, name)) throw MidiError(kFailedToFindPort);
  if (auto fail = std::exchange(backend.fail_open, nullptr)) fail();
}

}  // namespace

std::vector<std::optional<std::string>> FakeBackend::list_ports(Direction direction) {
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
