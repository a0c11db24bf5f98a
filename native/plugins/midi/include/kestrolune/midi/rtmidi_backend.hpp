#pragma once
// The MIDI backend on RtMidi: on Linux the ports of ALSA's sequencer (when /dev/snd/seq is
// there) followed by those of a running JACK server. A machine with neither has no ports.
#include "kestrolune/midi/backend.hpp"

#include <memory>
#include <string>

namespace kestrolune::midi {

struct RtMidiOptions {
  // Names the application's own MIDI clients; their ports are not listed.
  std::string client_name = "Kestrolune";
  bool use_alsa = true;
  bool use_jack = true;
};

std::shared_ptr<MidiBackend> make_rtmidi_backend(const RtMidiOptions& options = {});

}  // namespace kestrolune::midi
