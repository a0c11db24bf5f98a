#include "page_event_outbox.hpp"

#include <algorithm>

namespace kestrolune::shell {

PageEventOutbox::PageEventOutbox(Backend& backend, const WindowList& windows, const PageListeners& listeners,
                                 WeakOwner owner)
    : backend_(backend),
      windows_(windows),
      listeners_(listeners),
      owner_(std::move(owner)),
      deliveries_(backend, windows, owner_) {}

void PageEventOutbox::queue_for_pages(OutgoingEvent event) {
  // Posted under the lock: a task posted by another thread cannot slip between this batch's
  // opening and its place in the main thread's queue.
  std::lock_guard lock(outbox_mutex_);
  if (!open_batch_) {
    open_batch_ = std::make_shared<EventBatch>();
    post_counted([this, owner = owner_(), batch = open_batch_] {
      if (auto alive = owner.lock()) deliver_batch(batch);
    });
  }
  open_batch_->push_back(std::move(event));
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
  // Each window's events, in the order they were emitted.
  std::vector<std::string> touched;
  const auto add = [&](const std::string& label, const OutgoingEvent& queued) {
    const auto& listeners = listeners_.of(label, queued.event);
    if (listeners.empty()) return;
    if (std::find(touched.begin(), touched.end(), label) == touched.end()) touched.push_back(label);
    deliveries_.add_event(label, listeners, queued.event, queued.payload_json);
  };
  for (const auto& queued : *batch) {
    if (queued.window_label) {
      add(*queued.window_label, queued);
    } else {
      for (const auto& label : windows_.labels()) add(label, queued);
    }
  }
  for (const auto& label : touched) deliveries_.end_of_events(label);
}

void PageEventOutbox::deliver_to_page(const std::string& window_label, const std::string& event,
                                      const std::string& payload_json) {
  const auto& listeners = listeners_.of(window_label, event);
  if (listeners.empty()) return;
  deliveries_.add_event(window_label, listeners, event, payload_json);
  deliveries_.end_of_events(window_label);
}

}  // namespace kestrolune::shell
