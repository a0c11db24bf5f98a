#include "kestrolune/midi/connections.hpp"

#include "kestrolune/midi/send_rules.hpp"

#include <algorithm>

namespace kestrolune::midi {
namespace {

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

MidiConnections::MidiConnections(std::shared_ptr<MidiBackend> backend, EventSink sink, std::ostream& log,
                                 std::chrono::milliseconds limit)
    : backend_(std::move(backend)), sink_(std::move(sink)), log_(log), system_(limit) {}

MidiConnections::~MidiConnections() {
  // Devices are closed on the system's thread, like every other call to the system.
  try {
    system_.run([this] {
      std::lock_guard guard(lock_);
      open_inputs_.clear();
      open_outputs_.clear();
    });
  } catch (...) {
    // Not answering: the maps close their devices as they go, after the thread has ended.
  }
}

// Each command body runs on the system's thread and owns copies of its arguments: a caller
// that has given up waiting is gone by the time a held call goes on.

void MidiConnections::open_input(const std::string& name) {
  system_.run([this, name] {
    std::lock_guard guard(lock_);
    if (open_inputs_.contains(name)) return;
    // The callback owns its own copies: it runs on the MIDI system's thread and takes no lock.
    auto forward = [sink = sink_, port = name](std::span<const std::uint8_t> bytes) {
      try {
        sink(kMidiMessageEvent, midi_message_payload(port, bytes));
      } catch (...) {
        // A message the page cannot be given is dropped; the input keeps running.
      }
    };
    auto connection = backend_->open_input(name, std::move(forward));
    open_inputs_.emplace(name, std::move(connection));
  });
}

void MidiConnections::close_input(const std::string& name) {
  system_.run([this, name] {
    std::lock_guard guard(lock_);
    open_inputs_.erase(name);
  });
}

void MidiConnections::open_output(const std::string& name) {
  system_.run([this, name] {
    std::lock_guard guard(lock_);
    if (open_outputs_.contains(name)) return;
    auto connection = backend_->open_output(name);
    log_ << "inserting output connection " << name << '\n' << std::flush;
    open_outputs_.emplace(name, std::move(connection));
  });
}

void MidiConnections::close_output(const std::string& name) {
  system_.run([this, name] {
    std::lock_guard guard(lock_);
    log_ << "removing output connection " << name << '\n' << std::flush;
    open_outputs_.erase(name);
  });
}

void MidiConnections::output_send(const std::string& name, std::span<const std::uint8_t> message) {
  system_.run([this, name, message = std::vector<std::uint8_t>(message.begin(), message.end())] {
    std::lock_guard guard(lock_);
    auto it = open_outputs_.find(name);
    if (it == open_outputs_.end()) throw MidiError(kOutputNotOpen);
    check_sendable(message);
    it->second->send(message, [this] { system_.progress(); });
  });
}

std::vector<std::string> MidiConnections::readable_names(Direction direction) {
  std::vector<std::string> names;
  // A port whose name cannot be read is left out on its own; the others still count.
  for (auto& name : backend_->list_ports(direction))
    if (name) names.push_back(std::move(*name));
  return names;
}

void MidiConnections::remove_output(std::map<std::string, std::unique_ptr<OutputConnection>>::iterator it) {
  log_ << "removing output connection " << it->first << '\n' << std::flush;
  open_outputs_.erase(it);
}

PortLists MidiConnections::refresh_ports() {
  return system_.run([this] {
    // Listing and pruning happen under the lock so that a port opened between the two
    // cannot be mistaken for one that has gone.
    std::lock_guard guard(lock_);
    PortLists lists{readable_names(Direction::Input), readable_names(Direction::Output)};
    std::erase_if(open_inputs_, [&](const auto& entry) { return !listed(lists.inputs, entry.first); });
    for (auto it = open_outputs_.begin(); it != open_outputs_.end();) {
      auto next = std::next(it);
      if (!listed(lists.outputs, it->first)) remove_output(it);
      it = next;
    }
    return lists;
  });
}

std::vector<std::string> MidiConnections::open_input_names() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> names;
  for (const auto& entry : open_inputs_) names.push_back(entry.first);
  return names;
}

std::vector<std::string> MidiConnections::open_output_names() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> names;
  for (const auto& entry : open_outputs_) names.push_back(entry.first);
  return names;
}

}  // namespace kestrolune::midi
