#pragma once
// Scripts on their way to each window's page, with flow control: while the page still runs
// the last scripts sent, new ones wait here in order and window events join one growing
// delivery, so a busy page gets a few large evaluations instead of a stream of small ones
// that each pay the web view's per-evaluation cost. Main thread only.
#include "../backend.hpp"
#include "page_event_script.hpp"
#include "page_listeners.hpp"
#include "weak_owner.hpp"
#include "window_list.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace kestrolune::shell {

class PageDeliveries {
 public:
  PageDeliveries(Backend& backend, const WindowList& windows, WeakOwner owner);

  // One window event for the window's listeners; it joins the events not yet sent. The
  // listeners must stay as they are until end_of_events().
  void add_event(const std::string& label, std::span<const PageListener> listeners, std::string_view event,
                 std::string_view payload_json);
  // After a run of add_event calls: sends what waits if the page is free.
  void end_of_events(const std::string& label);
  // A script of its own (an invoke answer), after everything queued for the window so far.
  void send(const std::string& label, std::string script);

  // The window shows a new document: what waits was meant for the old one and is dropped, and
  // deliveries go on without waiting for the old document's evaluations.
  void page_loaded(const std::string& label);
  void window_gone(const std::string& label);

 private:
  struct Channel {
    explicit Channel(const std::string& label) : events(label) {}
    std::uint64_t generation = 0;  // the document the evaluations in flight belong to
    std::size_t in_flight = 0;
    std::deque<std::string> waiting;  // finished scripts, in order
    PageEventScript events;           // the events after them, still growing
  };
  Channel* channel(const std::string& label);
  void close_events(Channel& channel);
  void pump(const std::string& label, Channel& channel);
  void evaluated(const std::string& label, std::uint64_t generation);

  Backend& backend_;
  const WindowList& windows_;
  WeakOwner owner_;
  std::map<std::string, Channel, std::less<>> channels_;
  std::uint64_t next_generation_ = 1;
};

}  // namespace kestrolune::shell
