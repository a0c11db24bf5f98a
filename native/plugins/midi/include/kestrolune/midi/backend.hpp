#pragma once
// The seam between the plugin's logic and a MIDI system. The RtMidi backend implements it
// on Linux (ALSA and JACK); a Windows backend plugs in the same way.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrolune::midi {

enum class Direction { Input, Output };

// A failure whose text is shown to the page as it is.
class MidiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kFailedToFindPort = "Failed to find port";
inline constexpr const char* kFailedToOpenInput = "Failed to open MIDI input";
inline constexpr const char* kFailedToOpenOutput = "Failed to open MIDI output";

// Called on the MIDI system's own thread, once per received message, in arrival order.
using MessageCallback = std::function<void(std::span<const std::uint8_t> message)>;

// An open input: destroying it closes the device; after the destructor returns the
// callback is never called again.
class InputConnection {
 public:
  virtual ~InputConnection() = default;
};

// Called by a send each time it has handed a piece of a long message over.
using SendProgress = std::function<void()>;

// An open output: destroying it closes the device.
class OutputConnection {
 public:
  virtual ~OutputConnection() = default;
  // Hands one complete message to the device; throws MidiError when the device fails.
  virtual void send(std::span<const std::uint8_t> message, const SendProgress& progress) = 0;
};

class MidiBackend {
 public:
  virtual ~MidiBackend() = default;
  // Every port of the direction in device order; an entry is empty when its name could
  // not be read. Never throws: a missing MIDI system gives an empty list.
  virtual std::vector<std::optional<std::string>> list_ports(Direction direction) = 0;
  // Open the first port (in device order) whose name equals `name` byte for byte.
  // Throw MidiError(kFailedToFindPort) when none matches, or the open failure's text.
  virtual std::unique_ptr<InputConnection> open_input(const std::string& name, MessageCallback callback) = 0;
  virtual std::unique_ptr<OutputConnection> open_output(const std::string& name) = 0;
};

// The lookup rule every backend follows: unreadable names are skipped, letter case
// counts, and of two equal names the first wins.
std::optional<std::size_t> find_first_port(const std::vector<std::optional<std::string>>& names,
                                           const std::string& wanted);

}  // namespace kestrolune::midi
