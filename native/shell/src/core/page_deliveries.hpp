#pragma once
// Scripts on their way to each window's page, with flow control: while the page still runs
// the last scripts sent, new ones wait here in order and window events join one growing
// delivery, so a busy page gets a few large evaluations instead of a stream of small ones
// that each pay the web view's per-evaluation cost. Everything that waits here is charged
// to the window's page budget until the page has run it or it is dropped. Main thread only.
#include "../backend.hpp"
#include "page_budget.hpp"
#include "page_event_script.hpp"
#include "page_listeners.hpp"
#include "weak_owner.hpp"
#include "window_list.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrolune::shell {

// Scripts made on demand, a few at a time as the page runs those made before. Empty once
// there are no more.
using ScriptMaker = std::function<std::optional<std::string>()>;

class PageDeliveries {
 public:
  PageDeliveries(Backend& backend, const WindowList& windows, std::shared_ptr<PageBudget> budget, WeakOwner owner);

  // One window event for the window's listeners; it joins the events not yet sent, and its
  // charge (made when it was emitted) stays until the page has run it. The listeners must
  // stay as they are until end_of_events().
  void add_event(const std::string& label, std::span<const PageListener> listeners, std::string_view event,
                 std::string_view payload_json, PageCharge charge);
  // After a run of add_event calls: sends what waits if the page is free.
  void end_of_events(const std::string& label);
  // A script of its own (an invoke answer), after everything queued for the window so far.
  void send(const std::string& label, std::string script, PageCharge charge);
  // Scripts of their own, made as the page takes them, after everything queued so far; what
  // is queued after them waits until the last one has gone.
  void send_each(const std::string& label, ScriptMaker scripts);

  // The window shows a new document: what waits was meant for the old one and is dropped, and
  // deliveries go on without waiting for the old document's evaluations.
  void page_loaded(const std::string& label);
  void window_gone(const std::string& label);

 private:
  struct Waiting {
    std::string script;
    PageCharge charge;
    ScriptMaker more;  // set for scripts still to be made; `script` is then empty
  };
  struct InFlight {
    PageCharge charge;       // given back when the page has run it
    std::size_t made_bytes;  // for a script that was made on demand
  };
  struct Channel {
    Channel(const std::string& label, std::shared_ptr<PageAccount> account)
        : account(std::move(account)), events(label) {}
    std::shared_ptr<PageAccount> account;
    std::uint64_t generation = 0;  // the document the evaluations in flight belong to
    std::uint64_t next_evaluation = 0;
    std::map<std::uint64_t, InFlight> in_flight;
    std::size_t made_in_flight = 0;
    std::deque<Waiting> waiting;  // in order
    PageEventScript events;       // the events after them, still growing
    PageCharge events_charge;
  };
  using Evaluation = std::pair<std::uint64_t, std::string>;

  Channel* channel(const std::string& label);
  void close_events(Channel& channel);
  void pump(const std::string& label, Channel& channel);
  // Keeps the scripts to be made at the head a few ahead of the page; false once they are all made.
  static bool top_up(Channel& channel, std::vector<Evaluation>& round);
  static void take_off(Channel& channel, std::string script, PageCharge charge, std::size_t made_bytes,
                       std::vector<Evaluation>& round);
  void evaluated(const std::string& label, std::uint64_t generation, std::uint64_t evaluation);

  Backend& backend_;
  const WindowList& windows_;
  std::shared_ptr<PageBudget> budget_;
  WeakOwner owner_;
  std::map<std::string, Channel, std::less<>> channels_;
  std::uint64_t next_generation_ = 1;
};

}  // namespace kestrolune::shell
