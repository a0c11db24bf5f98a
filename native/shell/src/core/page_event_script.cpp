/*
 * Builds the script that hands a window's pending events to its page. Each add appends an event to
 * a body. Consecutive events with the same name and the same listener span share one group: the
 * listener handler/event_id pairs, the quoted event name, then each payload. take wraps the body
 * in one call carrying the window's label, then empties it for the next delivery.
 */
#include "page_event_script.hpp"

#include <boost/json.hpp>

namespace kestrolune::shell {
namespace {

// JSON text as the content of a single-quoted script string. The JSON writer already escapes
// control characters, so only the quote and the backslash need escaping here.
void append_quoted(std::string& out, std::string_view json) {
  // `plain` is where the text not yet copied starts; for a'b this copies "a", then \', then "b".
  std::size_t plain = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c != '\'' && c != '\\') continue;
    out.append(json, plain, i - plain);
    out += '\\';
    out += c;
    plain = i + 1;
  }
  out.append(json, plain, json.size() - plain);
}

// Compares storage and length, not contents, so an equal list held elsewhere starts a new group.
bool same_list(std::span<const PageListener> a, std::span<const PageListener> b) {
  return a.data() == b.data() && a.size() == b.size();
}

}  // namespace

PageEventScript::PageEventScript(std::string_view window_label)
    : label_json_(boost::json::serialize(boost::json::string_view(window_label))) {}

void PageEventScript::add(std::span<const PageListener> listeners, std::string_view event,
                          std::string_view payload_json) {
  if (body_.empty() || event != group_event_ || !same_list(listeners, group_listeners_)) {
    // "[[[" opens the outer array, the first group and its listener list; "],[[" closes the group
    // before.
    body_ += body_.empty() ? "[[[" : "],[[";
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      if (i > 0) body_ += ',';
      body_ += std::to_string(listeners[i].handler);
      body_ += ',';
      body_ += std::to_string(listeners[i].event_id);
    }
    body_ += "],";
    append_quoted(body_, boost::json::serialize(boost::json::string_view(event)));
    group_listeners_ = listeners;
    group_event_ = event;
  }
  body_ += ',';
  append_quoted(body_, payload_json);
}

std::string PageEventScript::take() {
  std::string script;
  // 48 covers the fixed text written around the label and the body.
  script.reserve(body_.size() + label_json_.size() + 48);
  script += "window.__KALIO_INTERNALS__.deliverEvents(";
  script += label_json_;
  script += ",'";
  script += body_;
  // Closes the last group and the outer array.
  script += "]]')";
  body_.clear();
  group_listeners_ = {};
  group_event_.clear();
  return script;
}

}  // namespace kestrolune::shell
