#include "kestrolune/midi/backend.hpp"
#include "kestrolune/midi/send_rules.hpp"

namespace kestrolune::midi {

std::optional<std::size_t> find_first_port(const std::vector<std::optional<std::string>>& names,
                                           const std::string& wanted) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] && *names[i] == wanted) return i;
  return std::nullopt;
}

void check_sendable(std::span<const std::uint8_t> message) {
  if (message.empty()) throw MidiError(kEmptyMessage);
  if (!is_sysex(message) && message.size() > 3) throw MidiError(kTooLongMessage);
}

}  // namespace kestrolune::midi
