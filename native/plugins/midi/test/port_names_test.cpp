/*
 * Table-driven tests for two port-name helpers. stable_alsa_name must drop only a trailing pair of
 * decimal numbers joined by a colon. is_own_port must accept only ports whose client is exactly
 * the given name, case-sensitive, or that name plus a hyphen and digits, followed by a colon.
 */
#include "kestrolune/midi/port_names.hpp"

#include <gtest/gtest.h>

namespace kestrolune::midi {
namespace {

TEST(StableAlsaName, DropsOnlyTheTrailingClientAndPortNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
      {"nanoKONTROL2:nanoKONTROL2 MIDI 1 24:0", "nanoKONTROL2:nanoKONTROL2 MIDI 1"},
      {"Synth:Port 128:10", "Synth:Port"},
      {"Synth:Port 2", "Synth:Port 2"},      // no client:port pair
      {"Synth:Port a:0", "Synth:Port a:0"},  // not numbers
      {"Synth:Port 20:", "Synth:Port 20:"},
      {"Synth", "Synth"},
  };
  // The raw name is streamed on failure so the failing row is named. For example, "Synth:Port
  // 128:10" loses " 128:10", but "Synth:Port 20:" stays whole because its port number is missing.
  for (auto [raw, stable] : cases) EXPECT_EQ(stable_alsa_name(raw), stable) << raw;
}

TEST(OwnPort, RecognisesTheApplicationsClientsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"Kestrolune:input", true},  {"Kestrolune-01:output", true}, {"Kestrolune-12:input 130:0", true},
      {"kestrolune:input", false}, {"Kestrolune Pads:out", false}, {"Kestrolune-x:out", false},
      {"Keys:Kestrolune", false},  {"Kestrolune", false},
  };
  // "Kestrolune-x" fails because the suffix is not digits. A bare "Kestrolune" fails for want of a
  // colon.
  for (auto [name, own] : cases) EXPECT_EQ(is_own_port(name, "Kestrolune"), own) << name;
}

}  // namespace
}  // namespace kestrolune::midi
