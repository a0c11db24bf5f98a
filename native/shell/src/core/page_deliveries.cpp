#include "page_deliveries.hpp"

#include <utility>
#include <vector>

namespace kestrolune::shell {
namespace {

// One evaluation carries at most about this much of events; more take several.
constexpr std::size_t event_script_limit = 256 * 1024;

}  // namespace

PageDeliveries::PageDeliveries(Backend& backend, const WindowList& windows, std::shared_ptr<PageBudget> budget,
                               WeakOwner owner)
    : backend_(backend), windows_(windows), budget_(std::move(budget)), owner_(std::move(owner)) {}

PageDeliveries::Channel* PageDeliveries::channel(const std::string& label) {
  // Nothing is kept for a window that is gone.
  if (!windows_.contains(label)) return nullptr;
  auto it = channels_.find(label);
  if (it == channels_.end()) {
    it = channels_.try_emplace(label, label, budget_->account(label)).first;
    it->second.generation = next_generation_++;
  }
  return &it->second;
}

void PageDeliveries::add_event(const std::string& label, std::span<const PageListener> listeners,
                               std::string_view event, std::string_view payload_json, PageCharge charge) {
  Channel* c = channel(label);
  if (!c) return;
  c->events.add(listeners, event, payload_json);
  c->events_charge.absorb(std::move(charge));
  if (c->events.size() >= event_script_limit) close_events(*c);
}

void PageDeliveries::end_of_events(const std::string& label) {
  auto it = channels_.find(label);
  if (it == channels_.end()) return;
  // The listener lists may change before the next event: it starts a group of its own.
  it->second.events.end_group();
  pump(label, it->second);
}

void PageDeliveries::send(const std::string& label, std::string script, PageCharge charge) {
  Channel* c = channel(label);
  if (!c) return;
  close_events(*c);
  c->waiting.push_back(Waiting{std::move(script), std::move(charge), nullptr});
  pump(label, *c);
}

void PageDeliveries::send_each(const std::string& label, ScriptMaker scripts) {
  Channel* c = channel(label);
  if (!c) return;
  close_events(*c);
  c->waiting.push_back(Waiting{{}, {}, std::move(scripts)});
  pump(label, *c);
}

void PageDeliveries::page_loaded(const std::string& label) {
  auto it = channels_.find(label);
  if (it == channels_.end()) return;
  Channel& c = it->second;
  // Completions of the old document's evaluations may come late or never: they no longer
  // count, and what they carried is given back now.
  c.generation = next_generation_++;
  c.in_flight = 0;
  c.in_flight_charge.release();
  c.waiting.clear();
  c.events.take();
  c.events_charge.release();
}

void PageDeliveries::window_gone(const std::string& label) { channels_.erase(label); }

void PageDeliveries::close_events(Channel& c) {
  if (c.events.empty()) return;
  c.waiting.push_back(Waiting{c.events.take(), std::move(c.events_charge), nullptr});
}

void PageDeliveries::pump(const std::string& label, Channel& c) {
  if (c.in_flight > 0) return;
  close_events(c);
  // Every script waiting goes now, each in an evaluation of its own as it would have without
  // waiting (a page sees an answer's promise settle before the next script runs), up to the
  // next script still to be made, which is made now and ends the round; the next round waits
  // until the page has run all of them.
  std::vector<std::string> round;
  while (!c.waiting.empty()) {
    Waiting& front = c.waiting.front();
    if (front.more) {
      auto script = front.more();
      if (!script) {
        c.waiting.pop_front();
        continue;
      }
      c.in_flight_charge.absorb(c.account->charge(script->size()));
      round.push_back(std::move(*script));
      break;
    }
    round.push_back(std::move(front.script));
    c.in_flight_charge.absorb(std::move(front.charge));
    c.waiting.pop_front();
  }
  c.in_flight = round.size();
  const std::uint64_t generation = c.generation;
  for (const auto& script : round) {
    backend_.evaluate_script(label, script, [this, owner = owner_(), label, generation] {
      if (auto alive = owner.lock()) evaluated(label, generation);
    });
  }
}

void PageDeliveries::evaluated(const std::string& label, std::uint64_t generation) {
  auto it = channels_.find(label);
  if (it == channels_.end() || it->second.generation != generation || it->second.in_flight == 0) return;
  Channel& c = it->second;
  if (--c.in_flight > 0) return;
  c.in_flight_charge.release();
  pump(label, c);
}

}  // namespace kestrolune::shell
