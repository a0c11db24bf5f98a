#pragma once
// What may go out as one MIDI message: system exclusive whole, anything else 1 to 3 bytes.
#include <cstdint>
#include <span>

namespace kestrolune::midi {

inline constexpr const char* kEmptyMessage = "message to be sent must not be empty";
inline constexpr const char* kTooLongMessage = "non-sysex message must not be longer than 3 bytes";
inline constexpr const char* kShortSendFailed = "sending non-sysex message failed";
inline constexpr const char* kSysexSendFailed = "sending sysex message failed";

inline bool is_sysex(std::span<const std::uint8_t> message) { return !message.empty() && message[0] == 0xF0; }

// Throws MidiError with the refusal's text when the message cannot be sent.
void check_sendable(std::span<const std::uint8_t> message);

}  // namespace kestrolune::midi
