#pragma once
// The open inputs and outputs behind one lock, and the five commands that use them.
// Every command holds the lock for its whole run, device calls included; a failing
// command leaves both maps as they were and the lock free. The commands run one at a time
// on the MIDI system's own thread, so that a system that does not answer costs the caller
// a time limit, not its thread.
#include "kestrolune/midi/backend.hpp"
#include "kestrolune/midi/events.hpp"
#include "kestrolune/midi/system_thread.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace kestrolune::midi {

inline constexpr const char* kOutputNotOpen = "MIDI output is not open";

struct PortLists {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

class MidiConnections {
 public:
  // `log` receives the two output connection lines (standard output in the app); `limit` is
  // how long a command waits for a MIDI system that gets nowhere.
  MidiConnections(std::shared_ptr<MidiBackend> backend, EventSink sink, std::ostream& log,
                  std::chrono::milliseconds limit = MidiSystemThread::kDefaultLimit);
  ~MidiConnections();
  MidiConnections(const MidiConnections&) = delete;
  MidiConnections& operator=(const MidiConnections&) = delete;

  // Each throws MidiError with the failure's text; kSystemNotAnswering when the MIDI system
  // does not answer within the limit.
  void open_input(const std::string& name);
  void close_input(const std::string& name);
  void open_output(const std::string& name);
  void close_output(const std::string& name);
  void output_send(const std::string& name, std::span<const std::uint8_t> message);

  // One watcher cycle: reads both port lists and closes every open connection whose
  // port has left them, so that a device plugged back in can be opened afresh. Throws
  // MidiError(kSystemNotAnswering) as the commands do.
  PortLists refresh_ports();

  std::vector<std::string> open_input_names() const;
  std::vector<std::string> open_output_names() const;

 private:
  std::vector<std::string> readable_names(Direction direction);
  void remove_output(std::map<std::string, std::unique_ptr<OutputConnection>>::iterator it);

  std::shared_ptr<MidiBackend> backend_;
  EventSink sink_;
  std::ostream& log_;
  mutable std::mutex lock_;
  std::map<std::string, std::unique_ptr<InputConnection>> open_inputs_;
  std::map<std::string, std::unique_ptr<OutputConnection>> open_outputs_;
  // Last: it is joined before anything its calls use goes.
  MidiSystemThread system_;
};

}  // namespace kestrolune::midi
