#pragma once
// The two events the plugin sends to the page and their JSON payloads.
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kestrolune::midi {

inline constexpr const char* kStateChangeEvent = "plugin:midi:state-change";
inline constexpr const char* kMidiMessageEvent = "plugin:midi:midi-message";

// Delivers one event to every window. Failures are the sink's own business: the plugin
// never learns of them.
using EventSink = std::function<void(const std::string& event, const boost::json::value& payload)>;

// {"inputs": [...], "outputs": [...]}, keys in that order.
boost::json::value state_change_payload(const std::vector<std::string>& inputs,
                                        const std::vector<std::string>& outputs);
// ["port name", [b0, b1, ...]]
boost::json::value midi_message_payload(const std::string& port, std::span<const std::uint8_t> bytes);

}  // namespace kestrolune::midi
