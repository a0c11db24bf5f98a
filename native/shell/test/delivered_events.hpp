#pragma once
// Reads back the events of a deliverEvents script as the page runtime would see them.
#include <boost/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestrolune::shell::testing {

struct DeliveredEvent {
  std::string window_label;
  boost::json::value listeners;  // [handler, listener id, ...]
  std::string event;
  boost::json::value payload;
};

// Empty when the script is not one event delivery.
inline std::optional<std::vector<DeliveredEvent>> delivered_events(const std::string& script) {
  const std::string head = "window.__KALIO_INTERNALS__.deliverEvents(";
  if (script.rfind(head, 0) != 0 || !script.ends_with("')")) return std::nullopt;
  const auto quote = script.find(",'", head.size());
  if (quote == std::string::npos) return std::nullopt;
  const auto label = boost::json::parse(script.substr(head.size(), quote - head.size()));
  // The string literal's content: \x stands for x.
  std::string text;
  for (std::size_t i = quote + 2; i < script.size() - 2; ++i) {
    if (script[i] == '\\') ++i;
    text += script[i];
  }
  std::vector<DeliveredEvent> events;
  const auto groups = boost::json::parse(text);
  for (const auto& group : groups.as_array()) {
    const auto& g = group.as_array();
    for (std::size_t p = 2; p < g.size(); ++p)
      events.push_back({std::string(label.as_string()), g[0], std::string(g[1].as_string()), g[p]});
  }
  return events;
}

}  // namespace kestrolune::shell::testing
