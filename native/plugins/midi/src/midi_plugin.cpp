#include "kestrolune/midi/midi_plugin.hpp"

#include "kestrolune/midi/connections.hpp"
#include "kestrolune/midi/port_watcher.hpp"
#include "kestrolune/midi/rtmidi_backend.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/json.hpp>

#include <cstdint>
#include <iostream>
#include <vector>

namespace kestrolune::midi {
namespace {

namespace json = boost::json;

// A command, its arguments already read, run on the shell's runtime.
using Command = std::function<void(MidiConnections&)>;

class MidiPlugin final : public shell::Plugin {
 public:
  MidiPlugin(std::shared_ptr<MidiBackend> backend, std::ostream& log, std::chrono::milliseconds period)
      : backend_(std::move(backend)), log_(log), period_(period) {}

  // The watcher goes first: it uses the connections.
  ~MidiPlugin() override { watcher_.reset(); }

  std::string name() const override { return "midi"; }

  void setup(const shell::AppHandle& app) override {
    EventSink sink = [app](const std::string& event, const json::value& payload) {
      try {
        app.emit_all(event, payload);
      } catch (...) {
        // An event that cannot be delivered is dropped.
      }
    };
    executor_ = app.executor();
    connections_ = std::make_shared<MidiConnections>(backend_, sink, log_);
    app.manage(connections_);
    watcher_ = std::make_unique<PortWatcher>(*connections_, sink, period_);
  }

  // Arguments are read before anything runs; a bad one throws ArgumentError, which the
  // shell turns into the rejection.
  bool handle_command(const std::string& command, shell::Invoke& invoke) override {
    if (command == "open_input") return run(invoke, [name = name_of(invoke)](auto& c) { c.open_input(name); });
    if (command == "close_input") return run(invoke, [name = name_of(invoke)](auto& c) { c.close_input(name); });
    if (command == "open_output") return run(invoke, [name = name_of(invoke)](auto& c) { c.open_output(name); });
    if (command == "close_output") return run(invoke, [name = name_of(invoke)](auto& c) { c.close_output(name); });
    if (command == "output_send") {
      auto name = name_of(invoke);
      auto msg = invoke.arg<std::vector<std::uint8_t>>("msg");
      return run(invoke, [name, msg](auto& c) { c.output_send(name, msg); });
    }
    return false;
  }

 private:
  static std::string name_of(const shell::Invoke& invoke) { return invoke.arg<std::string>("name"); }

  // Device calls may wait, so commands run on the shell's runtime, never on the main
  // thread; the connections' lock puts them in a row.
  bool run(shell::Invoke& invoke, Command command) {
    boost::asio::post(executor_, [connections = connections_, command = std::move(command),
                                  call = std::make_shared<shell::Invoke>(std::move(invoke))] {
      // A failure's text is the rejection.
      shell::run_command(*call, [&](shell::Invoke& c) {
        command(*connections);
        c.resolve(nullptr);
      });
    });
    return true;
  }

  std::shared_ptr<MidiBackend> backend_;
  std::ostream& log_;
  std::chrono::milliseconds period_;
  boost::asio::any_io_executor executor_;
  std::shared_ptr<MidiConnections> connections_;
  std::unique_ptr<PortWatcher> watcher_;
};

}  // namespace

std::unique_ptr<shell::Plugin> make_midi_plugin(std::shared_ptr<MidiBackend> backend, std::ostream& log,
                                                std::chrono::milliseconds watch_period) {
  return std::make_unique<MidiPlugin>(std::move(backend), log, watch_period);
}

}  // namespace kestrolune::midi

std::unique_ptr<kestrolune::shell::Plugin> init_midi_plugin() {
  using namespace kestrolune::midi;
  return make_midi_plugin(make_rtmidi_backend(), std::cout);
}
