#pragma once
// The page's own event listeners, by window and event name. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrolune::shell {

struct PageListener {
  std::uint64_t event_id;
  std::uint32_t handler;  // the page's callback id
};

class PageListeners {
 public:
  std::uint64_t add(const std::string& window_label, const std::string& event, std::uint32_t handler);
  void remove(const std::string& window_label, const std::string& event, std::uint64_t event_id);
  // A new document registers its own listeners; the old page's are gone with it.
  void forget_window(const std::string& window_label);
  // Empty when nobody in that window listens.
  const std::vector<PageListener>& of(const std::string& window_label, const std::string& event) const;

 private:
  std::map<std::string, std::map<std::string, std::vector<PageListener>>> by_window_;
  std::uint64_t next_event_id_ = 1;
};

}  // namespace kestrolune::shell
