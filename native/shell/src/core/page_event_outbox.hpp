#pragma once
// Host -> page window events: batched while they wait for the main thread, then handed to
// each window's page listeners, joining the events that wait for the page (PageDeliveries).
// Every other script for a page goes through here too, so that it keeps its place among them.
#include "../backend.hpp"
#include "page_budget.hpp"
#include "page_deliveries.hpp"
#include "page_listeners.hpp"
#include "weak_owner.hpp"
#include "window_list.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrolune::shell {

class PageEventOutbox {
 public:
  // Made on the main thread. `page_budget` bytes may wait for each window's page before
  // producers that ask for room are held back.
  PageEventOutbox(Backend& backend, const WindowList& windows, const PageListeners& listeners, WeakOwner owner,
                  std::size_t page_budget);

  // A window event on its way to the pages; no label means every window. Any thread.
  struct OutgoingEvent {
    std::optional<std::string> window_label;
    std::string event;
    std::string payload_json;
  };
  // An event for one window counts against its page's budget from now on: as `claim`, when
  // room was claimed for it in that window's account (see PageAccount::try_charge).
  void queue_for_pages(OutgoingEvent event, PageCharge claim = {});
  // What waits for pages, by window. Any thread.
  PageBudget& budget() { return *budget_; }
  // Any thread. Events emitted after this task wait for it.
  void post_to_main(std::function<void()> task);
  // Like post_to_main, but on the main thread, with nothing posted here still waiting for it,
  // the task runs at once: nothing sent earlier can be overtaken.
  void run_on_main_in_order(std::function<void()> task);
  // Main thread: one event for the page's listeners now, without waiting for the main thread's
  // queue; it reaches the page after everything sent to the page so far.
  void deliver_to_page(const std::string& window_label, const std::string& event, const std::string& payload_json);
  // Main thread: a script for the page, after everything sent to it so far; `charge` counts
  // it against the page's budget (made when the script was, on any thread).
  void send_script(const std::string& window_label, std::string script, PageCharge charge) {
    deliveries_.send(window_label, std::move(script), std::move(charge));
  }
  // Main thread: scripts made a few at a time as the page runs them, after everything so far.
  void send_each(const std::string& window_label, ScriptMaker scripts) {
    deliveries_.send_each(window_label, std::move(scripts));
  }
  // Main thread, from the window.
  void page_loaded(const std::string& window_label) { deliveries_.page_loaded(window_label); }
  void window_gone(const std::string& window_label);

 private:
  struct QueuedEvent {
    OutgoingEvent event;
    PageCharge charge;  // for an event to one window
  };
  using EventBatch = std::vector<QueuedEvent>;
  void deliver_batch(const std::shared_ptr<EventBatch>& batch);
  // Posts under outbox_mutex_, counting the task until it has run.
  void post_counted(std::function<void()> task);

  Backend& backend_;
  const WindowList& windows_;
  const PageListeners& listeners_;
  WeakOwner owner_;
  std::shared_ptr<PageBudget> budget_;
  PageDeliveries deliveries_;
  const std::thread::id main_thread_ = std::this_thread::get_id();
  // Tasks posted here that have not run yet; shared with them, as a task may outlive the outbox.
  std::shared_ptr<std::atomic<std::size_t>> waiting_ = std::make_shared<std::atomic<std::size_t>>(0);

  // Events emitted while an earlier one waits for the main thread join its batch, which is
  // handed to each window's deliveries at once. Any other task posted to the main thread closes
  // the batch, so events and posted tasks keep the order in which they were sent.
  std::mutex outbox_mutex_;
  std::shared_ptr<EventBatch> open_batch_;
};

}  // namespace kestrolune::shell
