#include "kestrolune/midi/events.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace kestrolune::midi {
namespace {

boost::json::array string_array(const std::vector<std::string>& items) {
  boost::json::array a;
  a.reserve(items.size());
  for (const auto& s : items) a.emplace_back(s);
  return a;
}

}  // namespace

boost::json::value state_change_payload(const std::vector<std::string>& inputs,
                                        const std::vector<std::string>& outputs) {
  boost::json::object o;
  o["inputs"] = string_array(inputs);
  o["outputs"] = string_array(outputs);
  return o;
}

boost::json::value midi_message_payload(const std::string& port, std::span<const std::uint8_t> bytes) {
  boost::json::array data;
  data.reserve(bytes.size());
  for (auto b : bytes) data.emplace_back(static_cast<std::uint64_t>(b));
  return boost::json::array{boost::json::value(port), std::move(data)};
}

}  // namespace kestrolune::midi
