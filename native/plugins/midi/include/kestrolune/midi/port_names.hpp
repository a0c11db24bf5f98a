#pragma once
// How raw port names of the Linux MIDI systems become the names the page sees.
#include <string>
#include <string_view>

namespace kestrolune::midi {

// ALSA reports "Client:Port 20:0"; the trailing client and port numbers are handed out
// afresh when a device is plugged in again, so they are dropped: "Client:Port". JACK's
// "client:port" names are kept as they are.
std::string stable_alsa_name(std::string_view raw);

// True when the port belongs to one of this application's own MIDI clients (named
// `client`, or `client` plus "-NN" where JACK made the name unique). The ports it creates
// to reach a device are not devices and stay out of the lists.
bool is_own_port(std::string_view name, std::string_view client);

}  // namespace kestrolune::midi
