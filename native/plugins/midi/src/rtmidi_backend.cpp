#include "kestrolune/midi/rtmidi_backend.hpp"

#include "kestrolune/midi/port_names.hpp"
#include "kestrolune/midi/send_rules.hpp"
#include "kestrolune/midi/system_thread.hpp"

#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace kestrolune::midi {
namespace {

// What one message costs a cycle beyond its bytes (the event's own record, rounded up).
constexpr std::size_t kMessageCost = 16;
// RtMidi's queue to its JACK process callback holds 16 KiB; stay well inside it.
constexpr std::size_t kRtMidiQueueRoom = 8192;

// RtMidi prints warnings and throws errors unless an error callback is installed. With
// this one in place it does neither: the call returns and the trap says what happened.
struct ErrorTrap {
  bool reported = false;
  static void on_error(RtMidiError::Type, const std::string&, void* self) {
    static_cast<ErrorTrap*>(self)->reported = true;
  }
};

// An RtMidi object with its trap installed. The trap is declared first so that it
// outlives the object.
template <class Rt>
struct Trapped {
  std::unique_ptr<ErrorTrap> trap = std::make_unique<ErrorTrap>();
  std::unique_ptr<Rt> rt;

  // Throws RtMidiError when the MIDI system refuses a client.
  Trapped(RtMidi::Api api, const std::string& client) : rt(std::make_unique<Rt>(api, client)) {
    rt->setErrorCallback(&ErrorTrap::on_error, trap.get());
  }
};

struct RawPort {
  unsigned index;                   // RtMidi's port number
  std::optional<std::string> name;  // empty when unreadable
  std::string raw;                  // as the MIDI system names it
};

// One MIDI system reached through RtMidi.
class MidiSystem {
 public:
  MidiSystem(RtMidi::Api api, std::string client) : api_(api), client_(std::move(client)) {}
  virtual ~MidiSystem() = default;

  // Makes the system usable if it can be; false when it is not there (now).
  virtual bool ready() = 0;
  virtual std::string display_name(const std::string& raw) const = 0;
  // Returns once a connection just made to the port carries messages.
  virtual void await_link(const std::string& /*raw*/) {}
  // How long a port closed on this system may still be in use by the system's own thread.
  virtual std::chrono::milliseconds close_grace() const { return std::chrono::milliseconds(0); }
  // How many bytes of messages (each counted with kMessageCost more) one output may have on
  // their way at a time; 0 when the system takes whatever it is given.
  virtual std::size_t cycle_budget() const { return 0; }
  // A reading of the system's cycle clock, which moves only while the system runs its cycles,
  // and whether the system has taken everything handed over before the reading `mark` by now.
  // Asked only when cycle_budget() is not 0.
  virtual std::uint32_t clock_now() const { return 0; }
  virtual bool taken_since(std::uint32_t /*mark*/) const { return true; }
  virtual std::chrono::microseconds cycle_length() const { return std::chrono::microseconds(0); }

  RtMidi::Api api() const { return api_; }
  const std::string& client() const { return client_; }

  std::vector<RawPort> ports(Direction direction) {
    if (direction == Direction::Input) return ports_of(*in_enum_->rt, *in_enum_->trap);
    return ports_of(*out_enum_->rt, *out_enum_->trap);
  }

  // The ports of `rt`, own ports left out, names as the page sees them.
  std::vector<RawPort> ports_of(RtMidi& rt, ErrorTrap& trap) const {
    std::vector<RawPort> result;
    trap.reported = false;
    unsigned count = rt.getPortCount();
    if (trap.reported) return result;
    for (unsigned i = 0; i < count; ++i) {
      trap.reported = false;
      std::string raw = rt.getPortName(i);
      if (trap.reported || raw.empty()) {
        result.push_back({i, std::nullopt, raw});
        continue;
      }
      if (is_own_port(raw, client_)) continue;
      result.push_back({i, display_name(raw), raw});
    }
    return result;
  }

 protected:
  void make_enumerators() {
    in_enum_ = std::make_unique<Trapped<RtMidiIn>>(api_, client_);
    out_enum_ = std::make_unique<Trapped<RtMidiOut>>(api_, client_);
  }
  void drop_enumerators() {
    in_enum_.reset();
    out_enum_.reset();
  }
  bool has_enumerators() const { return in_enum_ && out_enum_; }

 private:
  RtMidi::Api api_;
  std::string client_;
  std::unique_ptr<Trapped<RtMidiIn>> in_enum_;
  std::unique_ptr<Trapped<RtMidiOut>> out_enum_;
};

class AlsaSystem final : public MidiSystem {
 public:
  explicit AlsaSystem(std::string client) : MidiSystem(RtMidi::LINUX_ALSA, std::move(client)) {}

  bool ready() override {
    if (has_enumerators()) return true;
    if (failed_) return false;
    // Without the sequencer device ALSA would print its own complaints; don't ask it.
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
    try {
      make_enumerators();
      return true;
    } catch (const RtMidiError&) {
      failed_ = true;  // the device is there but refuses us; asking again won't help
      drop_enumerators();
      return false;
    }
  }

  std::string display_name(const std::string& raw) const override { return stable_alsa_name(raw); }

 private:
  bool failed_ = false;
};

class JackSystem final : public MidiSystem {
 public:
  explicit JackSystem(std::string client) : MidiSystem(RtMidi::UNIX_JACK, std::move(client)) {}
  ~JackSystem() override { disconnect(); }

  // A client of our own tells whether a server is running and when it goes away;
  // RtMidi's clients go on reporting the last ports of a server that has died. It also
  // counts the cycles the server runs its clients in.
  bool ready() override {
    if (presence_ && gone_) disconnect();
    if (presence_) return true;
    jack_status_t status{};
    presence_ = jack_client_open(client().c_str(), JackNoStartServer, &status);
    if (!presence_) return false;
    gone_ = false;
    jack_on_shutdown(presence_, &JackSystem::on_shutdown, this);
    pace_ = jack_port_register(presence_, "pace", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!pace_ || jack_set_process_callback(presence_, &JackSystem::on_cycle, this) != 0 ||
        jack_activate(presence_) != 0) {
      disconnect();
      return false;
    }
    try {
      make_enumerators();
      return true;
    } catch (const RtMidiError&) {
      disconnect();
      return false;
    }
  }

  std::string display_name(const std::string& raw) const override { return raw; }

  // Two process cycles, within bounds.
  std::chrono::milliseconds close_grace() const override {
    if (!presence_) return std::chrono::milliseconds(0);
    auto rate = jack_get_sample_rate(presence_);
    if (rate == 0) return std::chrono::milliseconds(0);
    auto ms = 2 * 1000 * static_cast<long long>(jack_get_buffer_size(presence_)) / rate + 1;
    return std::chrono::milliseconds(std::clamp<long long>(ms, 1, 200));
  }

  // RtMidi's process callback moves everything queued since its last cycle into the port's
  // MIDI buffer of one period (4 bytes a frame, less JACK's bookkeeping) and drops what does
  // not fit, after the send has returned: the output must not queue more than that.
  std::size_t cycle_budget() const override {
    if (!presence_) return 0;
    const std::size_t buffer = std::size_t{jack_get_buffer_size(presence_)} * sizeof(float);
    return std::min<std::size_t>(buffer > 128 ? buffer - 64 : buffer / 2, kRtMidiQueueRoom);
  }
  // The cycles our client has been run in. JACK's frame clocks would not do: jack_frame_time()
  // is worked out from the system clock and goes on while the server is stopped, and both
  // move on at the start of a cycle whose clients the server does not run (one of them is
  // late on a busy machine).
  std::uint32_t clock_now() const override { return cycles_.load(std::memory_order_acquire); }
  // Our client runs after every output's own client in each cycle (their ports feed its
  // "pace" input), and it has run three times since the mark: the outputs have had the cycle
  // after the one running at the mark, and one more, to take what they were handed.
  bool taken_since(std::uint32_t mark) const override {
    return presence_ && clock_now() - mark >= 3;  // the count wraps
  }
  std::chrono::microseconds cycle_length() const override {
    if (!presence_) return std::chrono::microseconds(0);
    const auto rate = jack_get_sample_rate(presence_);
    if (rate == 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(1'000'000LL * jack_get_buffer_size(presence_) / rate);
  }

  // JACK routes a new connection from a later process cycle on; a message sent before
  // that would be lost, so wait (briefly) until the server shows our port linked.
  void await_link(const std::string& raw) override {
    if (!presence_) return;
    jack_port_t* port = jack_port_by_name(presence_, raw.c_str());
    if (!port) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline) {
      const char** peers = jack_port_get_all_connections(presence_, port);
      std::string own;
      for (auto** peer = peers; peer && *peer && own.empty(); ++peer)
        if (is_own_port(*peer, client())) own = *peer;
      if (peers) jack_free(peers);
      if (!own.empty()) {
        // An output's port also feeds our "pace" input, so that our client runs after it.
        if (jack_port_flags(port) & JackPortIsInput) jack_connect(presence_, own.c_str(), jack_port_name(pace_));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  static void on_shutdown(void* self) { static_cast<JackSystem*>(self)->gone_ = true; }
  static int on_cycle(jack_nframes_t, void* self) {
    static_cast<JackSystem*>(self)->cycles_.fetch_add(1, std::memory_order_release);
    return 0;
  }

  void disconnect() {
    drop_enumerators();
    if (presence_) jack_client_close(presence_);
    presence_ = nullptr;
    pace_ = nullptr;
  }

  jack_client_t* presence_ = nullptr;
  jack_port_t* pace_ = nullptr;
  std::atomic<bool> gone_{false};
  std::atomic<std::uint32_t> cycles_{0};
};

void find_and_open(MidiSystem& system, RtMidi& rt, ErrorTrap& trap, const std::string& name,
                   const std::string& local_port, const char* open_failure) {
  auto ports = system.ports_of(rt, trap);
  std::vector<std::optional<std::string>> names;
  names.reserve(ports.size());
  for (auto& p : ports) names.push_back(p.name);
  auto found = find_first_port(names, name);
  if (!found) throw MidiError(kFailedToFindPort);
  trap.reported = false;
  rt.openPort(ports[*found].index, local_port);
  if (trap.reported || !rt.isPortOpen()) throw MidiError(open_failure);
  system.await_link(ports[*found].raw);
}

class RtInput final : public InputConnection {
 public:
  RtInput(MidiSystem& system, const std::string& name, MessageCallback callback)
      : callback_(std::make_unique<MessageCallback>(std::move(callback))) {
    try {
      input_ = std::make_unique<Trapped<RtMidiIn>>(system.api(), system.client());
    } catch (const RtMidiError&) {
      throw MidiError(kFailedToOpenInput);
    }
    auto& rt = *input_->rt;
    rt.ignoreTypes(false, false, false);  // sysex, timing clock and active sensing all pass
    rt.setCallback(&RtInput::on_message, callback_.get());
    find_and_open(system, rt, *input_->trap, name, "input", kFailedToOpenInput);
  }

 private:
  static void on_message(double, std::vector<unsigned char>* message, void* user) {
    if (!message || message->empty()) return;
    try {
      (*static_cast<MessageCallback*>(user))(std::span<const std::uint8_t>(message->data(), message->size()));
    } catch (...) {
      // Nothing may unwind into the MIDI system's thread.
    }
  }

  // Declared first, destroyed last: the device is closed before its callback goes.
  std::unique_ptr<MessageCallback> callback_;
  std::unique_ptr<Trapped<RtMidiIn>> input_;
};

// Hands an output's messages to a system that takes a bounded amount per cycle: a message
// that would not fit waits for the cycles to take what is on its way, instead of being
// dropped after the send has returned. A system that runs no cycles (a stopped server) is
// given nothing: what it was given would go out late, or in part, or never.
class Pacer {
 public:
  explicit Pacer(MidiSystem& system) : system_(system) {}

  // Waits until the system shows that it runs its cycles: its clock was seen moving within
  // the last two cycles, or, when `anew`, after this call began. A clock that has moved since
  // a reading long ago proves nothing (the server may have stopped since): it has to move
  // again. False when it stands still for the time limit.
  bool await_running(bool anew) {
    if (system_.cycle_budget() == 0) return true;
    const auto fresh = 2 * system_.cycle_length();
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    if (anew) {
      read_clock_ = system_.clock_now();
      read_at_ = std::chrono::steady_clock::now();
      seen_moving_ = {};
    }
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      const auto clock = system_.clock_now();
      if (clock != read_clock_ && now - read_at_ <= fresh) seen_moving_ = now;
      read_clock_ = clock;
      read_at_ = now;
      if (now - seen_moving_ < fresh) return true;
      if (now > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The longest piece of one message that a cycle carries; 0 when any message goes whole.
  std::size_t largest_piece() const {
    const auto budget = system_.cycle_budget();
    return budget == 0 ? 0 : std::max<std::size_t>(budget - std::min(budget, kMessageCost), 1);
  }

  // Waits until `size` more bytes may be handed over; false when the system has stopped
  // taking messages.
  bool make_room(std::size_t size) {
    const auto budget = system_.cycle_budget();
    if (budget == 0) return true;
    if (on_the_way_ > 0 && on_the_way_ + size + kMessageCost > budget) {
      const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
      while (!system_.taken_since(last_handed_)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      on_the_way_ = 0;
    } else if (on_the_way_ > 0 && system_.taken_since(last_handed_)) {
      on_the_way_ = 0;
    }
    on_the_way_ += size + kMessageCost;
    last_handed_ = system_.clock_now();
    return true;
  }

 private:
  static constexpr auto kLongestWait = std::chrono::seconds(1);

  MidiSystem& system_;
  std::size_t on_the_way_ = 0;     // bytes handed over that may not have been taken yet
  std::uint32_t last_handed_ = 0;  // the system's clock when the last of them was handed over
  std::uint32_t read_clock_ = 0;   // the clock as await_running last read it, and when
  std::chrono::steady_clock::time_point read_at_;
  std::chrono::steady_clock::time_point seen_moving_;  // when a reading was new soon after another
};

class RtOutput final : public OutputConnection {
 public:
  RtOutput(MidiSystem& system, const std::string& name) : grace_(system.close_grace()), pacer_(system) {
    try {
      output_ = std::make_unique<Trapped<RtMidiOut>>(system.api(), system.client());
    } catch (const RtMidiError&) {
      throw MidiError(kFailedToOpenOutput);
    }
    find_and_open(system, *output_->rt, *output_->trap, name, "output", kFailedToOpenOutput);
  }

  // RtMidi's JACK output frees its message buffer while a process cycle that began before
  // the port closed may still read it: close first and let that cycle end.
  ~RtOutput() override {
    output_->rt->closePort();
    if (grace_.count() > 0) std::this_thread::sleep_for(grace_);
  }

  // A system exclusive message longer than a cycle carries goes out in pieces, one after
  // the other; the receiver reads them as one message (it ends with its 0xF7). Nothing of a
  // message is handed over unless the system runs: for a message in pieces, a cycle must have
  // begun since the send began, so that a server that has stopped just now gets no head of a
  // message it cannot finish. A piece that cannot follow within the time limit ends the send,
  // and the rest of the message is dropped.
  void send(std::span<const std::uint8_t> message, const SendProgress& progress) override {
    const char* failure = is_sysex(message) ? kSysexSendFailed : kShortSendFailed;
    const std::size_t piece = pacer_.largest_piece();
    if (!pacer_.await_running(piece != 0 && message.size() > piece)) throw MidiError(kSystemNotAnswering);
    for (std::size_t at = 0; at < message.size();) {
      const auto part = message.subspan(at, piece == 0 ? message.size() - at : std::min(piece, message.size() - at));
      if (!pacer_.make_room(part.size())) throw MidiError(kSystemNotAnswering);
      output_->trap->reported = false;
      output_->rt->sendMessage(part.data(), part.size());
      if (output_->trap->reported) throw MidiError(failure);
      at += part.size();
      progress();
    }
  }

 private:
  std::chrono::milliseconds grace_;
  Pacer pacer_;
  std::unique_ptr<Trapped<RtMidiOut>> output_;
};

class RtMidiBackend final : public MidiBackend {
 public:
  explicit RtMidiBackend(const RtMidiOptions& options) {
    // libjack reports a missing server on standard error; the host keeps quiet instead.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    if (options.use_alsa) systems_.push_back(std::make_unique<AlsaSystem>(options.client_name));
    if (options.use_jack) systems_.push_back(std::make_unique<JackSystem>(options.client_name));
  }

  std::vector<std::optional<std::string>> list_ports(Direction direction) override {
    std::vector<std::optional<std::string>> names;
    for (auto& system : systems_) {
      if (!system->ready()) continue;
      for (auto& port : system->ports(direction)) names.push_back(std::move(port.name));
    }
    return names;
  }

  std::unique_ptr<InputConnection> open_input(const std::string& name, MessageCallback callback) override {
    return std::make_unique<RtInput>(system_with(Direction::Input, name), name, std::move(callback));
  }

  std::unique_ptr<OutputConnection> open_output(const std::string& name) override {
    return std::make_unique<RtOutput>(system_with(Direction::Output, name), name);
  }

 private:
  MidiSystem& system_with(Direction direction, const std::string& name) {
    for (auto& system : systems_) {
      if (!system->ready()) continue;
      std::vector<std::optional<std::string>> names;
      for (auto& port : system->ports(direction)) names.push_back(std::move(port.name));
      if (find_first_port(names, name)) return *system;
    }
    throw MidiError(kFailedToFindPort);
  }

  std::vector<std::unique_ptr<MidiSystem>> systems_;
};

}  // namespace

std::shared_ptr<MidiBackend> make_rtmidi_backend(const RtMidiOptions& options) {
  return std::make_shared<RtMidiBackend>(options);
}

}  // namespace kestrolune::midi
