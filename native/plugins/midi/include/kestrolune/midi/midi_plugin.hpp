#pragma once
// The "midi" shell plugin: commands "open_input", "close_input", "open_output",
// "close_output" and "output_send", and the events "plugin:midi:state-change" (both port
// lists, once a second) and "plugin:midi:midi-message" (every message an open input
// receives), sent to every window.
#include "kestrolune/midi/backend.hpp"
#include "kestrolune/shell/plugin.hpp"

#include <chrono>
#include <memory>
#include <ostream>

namespace kestrolune::midi {

// Over the given backend; `log` receives the output connection lines.
std::unique_ptr<shell::Plugin> make_midi_plugin(std::shared_ptr<MidiBackend> backend, std::ostream& log,
                                                std::chrono::milliseconds watch_period = std::chrono::seconds(1));

}  // namespace kestrolune::midi

// Over RtMidi, logging to standard output.
std::unique_ptr<kestrolune::shell::Plugin> init_midi_plugin();
