#pragma once
// The one evaluation that hands a batch of window events to one window's page listeners.
//
// The events travel as JSON text inside a single string literal, which the page runtime's
// deliverEvents parses with JSON.parse: parsing data is far cheaper for the page than
// compiling a script with a call and object literals per event. Consecutive events of the
// same name share one group: [[handler, listener id, ...], event name, payload, payload, ...].
#include "page_listeners.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kestrolune::shell {

class PageEventScript {
 public:
  explicit PageEventScript(std::string_view window_label);

  // `listeners` must stay as they are until take(): events whose listeners are the same
  // list and whose name is the same as the event before join its group.
  void add(std::span<const PageListener> listeners, std::string_view event, std::string_view payload_json);
  // The next event starts a group of its own, whatever its listeners.
  void end_group() {
    group_listeners_ = {};
    group_event_.clear();
  }
  bool empty() const { return body_.empty(); }
  std::size_t size() const { return body_.size(); }
  // The finished script; the builder is empty again afterwards.
  std::string take();

 private:
  std::string label_json_;
  std::string body_;  // the literal's content so far, already escaped
  std::span<const PageListener> group_listeners_;
  std::string group_event_;
};

}  // namespace kestrolune::shell
