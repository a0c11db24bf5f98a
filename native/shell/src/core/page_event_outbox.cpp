#include "page_event_outbox.hpp"

#include <algorithm>

namespace kestrolune::shell {

namespace {

// Roughly what an event adds to the script that delivers it.
std::size_t event_bytes(std::string_view event, std::string_view payload_json) {
  constexpr std::size_t framing = 16;
  return event.size() + payload_json.size() + framing;
}

}  // namespace

PageEventOutbox::PageEventOutbox(Backend& backend, const WindowList& windows, const PageListeners& listeners,
                                 WeakOwner owner, std::size_t page_budget)
    : backend_(backend),
      windows_(windows),
      listeners_(listeners),
      owner_(std::move(owner)),
      budget_(std::make_shared<PageBudget>(page_budget)),
      deliveries_(backend, windows, budget_, owner_) {}

void PageEventOutbox::window_gone(const std::string& window_label) {
  deliveries_.window_gone(window_label);
  budget_->window_gone(window_label);
}

void PageEventOutbox::queue_for_pages(OutgoingEvent event, PageCharge claim) {
  // Counted from the start: a producer that asks for room must see what it has sent so far,
  // also while the main thread has not yet taken it.
  PageCharge charge;
  if (event.window_label)
    charge = budget_->charge(*event.window_label, event_bytes(event.event, event.payload_json), std::move(claim));
  // Posted under the lock: a task posted by another thread cannot slip between this batch's
  // opening and its place in the main thread's queue.
  std::lock_guard lock(outbox_mutex_);
  if (!open_batch_) {
    open_batch_ = std::make_shared<EventBatch>();
    post_counted([this, owner = owner_(), batch = open_batch_] {
      if (auto alive = owner.lock()) deliver_batch(batch);
    });
  }
  open_batch_->push_back(QueuedEvent{std::move(event), std::move(charge)});
}

void PageEventOutbox::post_to_main(std::function<void()> task) {
  // Events emitted after this task wait for it (see open_batch_).
  std::lock_guard lock(outbox_mutex_);
  open_batch_.reset();
  post_counted(std::move(task));
}

void PageEventOutbox::run_on_main_in_order(std::function<void()> task) {
  if (std::this_thread::get_id() == main_thread_) {
    std::unique_lock lock(outbox_mutex_);
    // Only the main thread runs posted tasks, so none can start in between; a task posted
    // from another thread after this check was sent after this one.
    if (waiting_->load() == 0) {
      lock.unlock();
      task();
      return;
    }
  }
  post_to_main(std::move(task));
}

void PageEventOutbox::post_counted(std::function<void()> task) {
  ++*waiting_;
  backend_.post_to_main([waiting = waiting_, task = std::move(task)] {
    --*waiting;
    task();
  });
}

void PageEventOutbox::deliver_batch(const std::shared_ptr<EventBatch>& batch) {
  {
    std::lock_guard lock(outbox_mutex_);
    if (open_batch_ == batch) open_batch_.reset();
  }
  // Each window's events, in the order they were emitted. An event that no listener takes
  // gives its bytes back here, as its charge goes with the batch.
  std::vector<std::string> touched;
  const auto add = [&](const std::string& label, const OutgoingEvent& queued, PageCharge charge) {
    const auto& listeners = listeners_.of(label, queued.event);
    if (listeners.empty()) return;
    if (std::find(touched.begin(), touched.end(), label) == touched.end()) touched.push_back(label);
    deliveries_.add_event(label, listeners, queued.event, queued.payload_json, std::move(charge));
  };
  for (auto& [queued, charge] : *batch) {
    if (queued.window_label) {
      add(*queued.window_label, queued, std::move(charge));
    } else {
      for (const auto& label : windows_.labels())
        add(label, queued, budget_->charge(label, event_bytes(queued.event, queued.payload_json)));
    }
  }
  for (const auto& label : touched) deliveries_.end_of_events(label);
}

void PageEventOutbox::deliver_to_page(const std::string& window_label, const std::string& event,
                                      const std::string& payload_json) {
  const auto& listeners = listeners_.of(window_label, event);
  if (listeners.empty()) return;
  deliveries_.add_event(window_label, listeners, event, payload_json,
                        budget_->charge(window_label, event_bytes(event, payload_json)));
  deliveries_.end_of_events(window_label);
}

}  // namespace kestrolune::shell
