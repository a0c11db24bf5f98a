#include "page_deliveries.hpp"

#include <utility>
#include <vector>

namespace kestrolune::shell {
namespace {

// One evaluation carries at most about this much of events; more take several.
constexpr std::size_t event_script_limit = 256 * 1024;
// Scripts made on demand are made while less than this much of them waits for the page:
// enough that the page is not left waiting for the next, little enough to stay small.
constexpr std::size_t made_ahead = 4 * 1024 * 1024;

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
  c.in_flight.clear();
  c.made_in_flight = 0;
  c.waiting.clear();
  c.events.take();
  c.events_charge.release();
}

void PageDeliveries::window_gone(const std::string& label) { channels_.erase(label); }

void PageDeliveries::close_events(Channel& c) {
  if (c.events.empty()) return;
  c.waiting.push_back(Waiting{c.events.take(), std::move(c.events_charge), nullptr});
}

void PageDeliveries::take_off(Channel& c, std::string script, PageCharge charge, std::size_t made_bytes,
                              std::vector<Evaluation>& round) {
  const std::uint64_t evaluation = c.next_evaluation++;
  c.in_flight.emplace(evaluation, InFlight{std::move(charge), made_bytes});
  c.made_in_flight += made_bytes;
  round.emplace_back(evaluation, std::move(script));
}

bool PageDeliveries::top_up(Channel& c, std::vector<Evaluation>& round) {
  Waiting& head = c.waiting.front();
  while (c.made_in_flight < made_ahead) {
    auto script = head.more();
    if (!script) {
      c.waiting.pop_front();
      return false;
    }
    auto charge = c.account->charge(script->size());
    const std::size_t bytes = script->size();
    take_off(c, std::move(*script), std::move(charge), bytes, round);
  }
  return true;
}

void PageDeliveries::pump(const std::string& label, Channel& c) {
  std::vector<Evaluation> round;
  for (;;) {
    // Scripts made on demand are kept a few ahead of the page, so that it is never left
    // waiting for the next; whatever waits behind them waits until the last has gone.
    if (!c.waiting.empty() && c.waiting.front().more) {
      if (top_up(c, round)) break;
      continue;
    }
    // Everything else goes in rounds: every script waiting goes now, each in an evaluation of
    // its own as it would have without waiting (a page sees an answer's promise settle before
    // the next script runs); the next round waits until the page has run all of them.
    if (!c.in_flight.empty()) break;
    close_events(c);
    if (c.waiting.empty()) break;
    while (!c.waiting.empty() && !c.waiting.front().more) {
      take_off(c, std::move(c.waiting.front().script), std::move(c.waiting.front().charge), 0, round);
      c.waiting.pop_front();
    }
  }
  const std::uint64_t generation = c.generation;
  for (const auto& sent : round) {
    backend_.evaluate_script(label, sent.second, [this, owner = owner_(), label, generation, evaluation = sent.first] {
      if (auto alive = owner.lock()) evaluated(label, generation, evaluation);
    });
  }
}

void PageDeliveries::evaluated(const std::string& label, std::uint64_t generation, std::uint64_t evaluation) {
  auto it = channels_.find(label);
  if (it == channels_.end() || it->second.generation != generation) return;
  Channel& c = it->second;
  auto done = c.in_flight.find(evaluation);
  if (done == c.in_flight.end()) return;
  c.made_in_flight -= done->second.made_bytes;
  c.in_flight.erase(done);  // its bytes are given back
  pump(label, c);
}

}  // namespace kestrolune::shell
