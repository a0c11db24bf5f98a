#include "page_event_outbox.hpp"

#include <boost/json.hpp>

#include <map>
#include <string_view>

namespace kestrolune::shell {
namespace json = boost::json;

PageEventOutbox::PageEventOutbox(Backend& backend, const WindowList& windows, const PageListeners& listeners,
                                 WeakOwner owner)
    : backend_(backend), windows_(windows), listeners_(listeners), owner_(std::move(owner)) {}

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

namespace {

// One evaluation carries at most about this much script; a larger batch takes several.
constexpr std::size_t batch_script_limit = 256 * 1024;

// Each event is a call of one function with its listeners' handler and listener ids and the
// event: a function of its own per event would cost the page a compilation each. A listener
// that throws is reported as uncaught and keeps no other listener from its events.
constexpr std::string_view batch_script_head =
    "(function(i){function d(l,e){for(var k=0;k<l.length;k+=2){"
    "try{i.runCallback(l[k],Object.assign({},e,{id:l[k+1]}))}catch(x){reportError(x)}}}";
constexpr std::string_view batch_script_tail = "})(window.__KALIO_INTERNALS__)";

}  // namespace

void PageEventOutbox::deliver_batch(const std::shared_ptr<EventBatch>& batch) {
  {
    std::lock_guard lock(outbox_mutex_);
    if (open_batch_ == batch) open_batch_.reset();
  }
  // Each window's script, in the order the events were emitted.
  std::map<std::string, std::string> scripts;
  const auto flush = [this](const std::string& label, std::string& script) {
    if (script.empty()) return;
    script += batch_script_tail;
    backend_.evaluate_script(label, script);
    script.clear();
  };
  for (const auto& queued : *batch) {
    const std::vector<std::string> labels = queued.window_label ? std::vector{*queued.window_label} : windows_.labels();
    for (const auto& label : labels) {
      auto call = event_call(label, queued.event, queued.payload_json);
      if (call.empty()) continue;
      auto& script = scripts[label];
      if (script.empty()) script = batch_script_head;
      script += call;
      if (script.size() >= batch_script_limit) flush(label, script);
    }
  }
  for (auto& [label, script] : scripts) flush(label, script);
}

void PageEventOutbox::deliver_to_page(const std::string& window_label, const std::string& event,
                                      const std::string& payload_json) {
  auto call = event_call(window_label, event, payload_json);
  if (call.empty()) return;
  backend_.evaluate_script(window_label, std::string(batch_script_head) + call + std::string(batch_script_tail));
}

std::string PageEventOutbox::event_call(const std::string& window_label, const std::string& event,
                                        const std::string& payload_json) const {
  const auto& listeners = listeners_.of(window_label, event);
  if (listeners.empty()) return {};
  // One call per event, however many listeners it reaches: [handler, listener id, ...].
  std::string call = "d([";
  for (const auto& l : listeners) {
    if (call.size() > 3) call += ',';
    call += std::to_string(l.handler) + "," + std::to_string(l.event_id);
  }
  call += "],{event:" + json::serialize(json::value(event)) +
          ",windowLabel:" + json::serialize(json::value(window_label)) + ",payload:" + payload_json + "});";
  return call;
}

}  // namespace kestrolune::shell
