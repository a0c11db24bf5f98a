/*
 * Runs every transfer on one curl multi handle from a single worker thread. Other threads never
 * touch the handle: they append actions to pending_ under mutex_ and wake the poll, and run()
 * applies them between rounds of curl_multi_perform. A started transfer moves from queue (holding
 * an origin turn, or waiting in that origin's deque) to ready_ (waiting for an overall slot) to
 * active_ (added to curl). end, release_origin and start_ready then pass freed turns on in start
 * order.
 */
#include "transfer_loop.hpp"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <stdexcept>

namespace kestrolune::http::detail {

TransferLoop::TransferLoop(ConnectionLimits limits)
    : limits_{std::max<std::size_t>(limits.overall, 1), std::max<std::size_t>(limits.per_origin, 1)} {
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("curl_multi_init failed");
  // Each transfer has its own connection; the multi handle must not keep any for later.
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 1L);
  boost::asio::post(thread_, [this] { run(); });
}

TransferLoop::~TransferLoop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // This cuts the one-second poll short so that run sees stopping_ and join returns. After the
  // join no other thread touches the maps, so the cleanup runs here.
  curl_multi_wakeup(multi_);
  thread_.join();
  for (auto& [easy, transfer] : active_) {
    curl_multi_remove_handle(multi_, easy);
    transfer->finish(CURLE_ABORTED_BY_CALLBACK);
  }
  for (auto& transfer : ready_) transfer->finish(CURLE_ABORTED_BY_CALLBACK);
  for (auto& [origin, queue] : origins_)
    for (auto& transfer : queue.waiting) transfer->finish(CURLE_ABORTED_BY_CALLBACK);
  // Pending starts never reached the queues, so their waiters would otherwise never wake.
  for (auto& [action, transfer] : pending_)
    if (action == Action::start) transfer->finish(CURLE_ABORTED_BY_CALLBACK);
  curl_multi_cleanup(multi_);
}

void TransferLoop::post(Action action, std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    pending_.emplace_back(action, std::move(transfer));
  }
  curl_multi_wakeup(multi_);
}

void TransferLoop::start(std::shared_ptr<Transfer> transfer) { post(Action::start, std::move(transfer)); }

void TransferLoop::read_body(std::shared_ptr<Transfer> transfer) {
  transfer->want_body();
  post(Action::resume, std::move(transfer));
}

boost::asio::awaitable<Transfer::Part> TransferLoop::next_part(std::shared_ptr<Transfer> transfer) {
  // Only the first caller posts parts; begin_parts then moves the prefetched bytes into the first
  // part on the loop's thread.
  if (transfer->want_parts()) post(Action::parts, transfer);
  auto part = co_await transfer->next_part();
  // The transfer paused because this part was full; once the part is taken, curl may continue.
  if (part.resume) post(Action::resume, std::move(transfer));
  co_return part;
}

void TransferLoop::abort(std::shared_ptr<Transfer> transfer) {
  transfer->abandon();
  post(Action::abort, std::move(transfer));
}

void TransferLoop::abort(const std::vector<std::shared_ptr<Transfer>>& transfers) {
  // All are abandoned before the loop ends the first one and gives its turn away.
  for (const auto& transfer : transfers) transfer->abandon();
  {
    std::lock_guard lock(mutex_);
    for (const auto& transfer : transfers) pending_.emplace_back(Action::abort, transfer);
  }
  curl_multi_wakeup(multi_);
}

void TransferLoop::end(CURL* easy, CURLcode result) {
  // The handle is removed from curl before anything else. A handle that is no longer in active_
  // has already been ended, so ending it again does nothing.
  curl_multi_remove_handle(multi_, easy);
  auto it = active_.find(easy);
  if (it == active_.end()) return;
  auto transfer = std::move(it->second);
  active_.erase(it);
  transfer->finish(result);
  // The freed origin turn may move a waiter into ready_, and the freed overall slot lets
  // start_ready add it.
  release_origin(transfer->origin());
  start_ready();
}

void TransferLoop::add(std::shared_ptr<Transfer> transfer) {
  CURL* easy = transfer->easy();
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfer->finish(CURLE_FAILED_INIT);
    // A handle that curl refuses never enters active_, so its turn is returned here.
    release_origin(transfer->origin());
    return;
  }
  active_.emplace(easy, std::move(transfer));
}

void TransferLoop::queue(std::shared_ptr<Transfer> transfer) {
  auto& origin = origins_[transfer->origin()];
  // For example, with per_origin 2 the first two transfers to an origin go to ready_; a third
  // waits in that origin's deque until one of them ends.
  if (origin.turns < limits_.per_origin) {
    ++origin.turns;
    ready_.push_back(std::move(transfer));
  } else {
    origin.waiting.push_back(std::move(transfer));
  }
}

void TransferLoop::release_origin(const std::string& name) {
  const auto it = origins_.find(name);
  if (it == origins_.end()) return;
  auto& origin = it->second;
  // The turn passes straight to the first waiter that was not abandoned, so in that case turns
  // ends where it started.
  --origin.turns;
  while (!origin.waiting.empty()) {
    auto next = std::move(origin.waiting.front());
    origin.waiting.pop_front();
    // One abandoned while it waited never connects.
    if (next->abandoned()) {
      next->finish(CURLE_ABORTED_BY_CALLBACK);
      continue;
    }
    ++origin.turns;
    ready_.push_back(std::move(next));
    return;
  }
  // The waiting deque is empty here, so an origin without turns can lose its entry.
  if (origin.turns == 0) origins_.erase(it);
}

void TransferLoop::start_ready() {
  // add() may end a transfer at once, which gives its turn to the next one.
  while (!ready_.empty() && active_.size() < limits_.overall) {
    auto next = std::move(ready_.front());
    ready_.pop_front();
    if (next->abandoned()) {
      next->finish(CURLE_ABORTED_BY_CALLBACK);
      release_origin(next->origin());
      continue;
    }
    add(std::move(next));
  }
}

void TransferLoop::drop_waiting(const std::shared_ptr<Transfer>& transfer) {
  // A ready transfer holds a turn and returns it through release_origin; a waiting one holds none
  // and is only finished.
  if (const auto it = std::find(ready_.begin(), ready_.end(), transfer); it != ready_.end()) {
    ready_.erase(it);
    transfer->finish(CURLE_ABORTED_BY_CALLBACK);
    release_origin(transfer->origin());
    start_ready();
    return;
  }
  const auto origin = origins_.find(transfer->origin());
  if (origin == origins_.end()) return;
  auto& waiting = origin->second.waiting;
  if (const auto it = std::find(waiting.begin(), waiting.end(), transfer); it != waiting.end()) {
    waiting.erase(it);
    transfer->finish(CURLE_ABORTED_BY_CALLBACK);
  }
}

void TransferLoop::apply_pending() {
  std::vector<std::pair<Action, std::shared_ptr<Transfer>>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping the batch out keeps mutex_ free while curl runs, so post never waits; actions
    // posted meanwhile are applied in the next round.
    batch.swap(pending_);
  }
  for (auto& [action, transfer] : batch) {
    CURL* easy = transfer->easy();
    switch (action) {
      case Action::start:
        // Abandoned before its turn came: it never takes a connection.
        if (transfer->abandoned()) {
          transfer->finish(CURLE_ABORTED_BY_CALLBACK);
          break;
        }
        queue(std::move(transfer));
        start_ready();
        break;
      case Action::resume:
        // A transfer that has already ended is no longer in the multi handle.
        if (active_.contains(easy)) curl_easy_pause(easy, CURLPAUSE_CONT);
        break;
      case Action::parts:
        transfer->begin_parts();
        // begin_parts runs before the unpause so that the bytes curl hands back go into the part,
        // not into the whole-body buffer.
        if (active_.contains(easy)) curl_easy_pause(easy, CURLPAUSE_CONT);
        break;
      case Action::abort:
        // A transfer that has already finished is in neither place, so aborting it does nothing.
        if (active_.contains(easy)) end(easy, CURLE_ABORTED_BY_CALLBACK);
        else drop_waiting(transfer);
        break;
    }
  }
}

void TransferLoop::run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    apply_pending();
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      end(message->easy_handle, message->data.result);
    }
    // Sleeps until there is socket activity, a curl_multi_wakeup, or 1000 ms have passed.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

}  // namespace kestrolune::http::detail
