/*
 * Shapes port names: one function drops a trailing digits:digits pair after the last space, and
 * the other tells whether a port's owner is the given client, either plain or numbered.
 */
#include "kestrolune/midi/port_names.hpp"

#include <algorithm>
#include <cctype>

namespace kestrolune::midi {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// Only the last space counts: "Keys 24:0" gives "Keys", while "Keys 24:" and "Keys" come back
// whole.
std::string stable_alsa_name(std::string_view raw) {
  auto space = raw.rfind(' ');
  if (space == std::string_view::npos) return std::string(raw);
  auto numbers = raw.substr(space + 1);
  auto colon = numbers.find(':');
  if (colon == std::string_view::npos || !all_digits(numbers.substr(0, colon)) ||
      !all_digits(numbers.substr(colon + 1)))
    return std::string(raw);
  return std::string(raw.substr(0, space));
}

bool is_own_port(std::string_view name, std::string_view client) {
  auto colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  auto owner = name.substr(0, colon);
  if (owner == client) return true;
  // Client "kl" owns "kl-2:out" but not "kl-:out" or "kl-x:out".
  return owner.size() > client.size() + 1 && owner.substr(0, client.size()) == client && owner[client.size()] == '-' &&
         all_digits(owner.substr(client.size() + 1));
}

}  // namespace kestrolune::midi
