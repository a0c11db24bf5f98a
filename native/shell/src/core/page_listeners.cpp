/*
 * Keeps each window's page listeners in a map from window label to event name to a list, and hands
 * out listener ids from one counter shared by all windows and events.
 */
#include "page_listeners.hpp"

namespace kestrolune::shell {

std::uint64_t PageListeners::add(const std::string& window_label, const std::string& event, std::uint32_t handler) {
  // The counter starts at 1 and only grows, so one registry never hands out the same id twice.
  const auto id = next_event_id_++;
  by_window_[window_label][event].push_back(PageListener{id, handler});
  return id;
}

void PageListeners::remove(const std::string& window_label, const std::string& event, std::uint64_t event_id) {
  auto window = by_window_.find(window_label);
  if (window == by_window_.end()) return;
  auto list = window->second.find(event);
  if (list == window->second.end()) return;
  // An unknown window, event or id is ignored without error, and a list emptied here stays in the
  // map.
  std::erase_if(list->second, [event_id](const PageListener& l) { return l.event_id == event_id; });
}

void PageListeners::forget_window(const std::string& window_label) { by_window_.erase(window_label); }

const std::vector<PageListener>& PageListeners::of(const std::string& window_label, const std::string& event) const {
  // A static empty list lets both outcomes return a reference; a found list's reference is lost
  // once forget_window erases its window.
  static const std::vector<PageListener> none;
  auto window = by_window_.find(window_label);
  if (window == by_window_.end()) return none;
  auto list = window->second.find(event);
  return list == window->second.end() ? none : list->second;
}

}  // namespace kestrolune::shell
