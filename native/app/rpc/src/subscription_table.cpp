/*
 * Tracks one subscription's stopped and ended flags, its stop function and any claimed page room
 * under a single mutex, so items, a failure to start, the body's stop function and a stop from the
 * page may arrive in any order from any thread. The table maps subscription ids to these states;
 * stop_all raises the generation and empties the map under the table lock, then collects stop
 * functions outside it.
 */
#include "subscription_table.hpp"

#include <boost/asio/post.hpp>

namespace kestrolune::rpc {

SubscriptionState::SubscriptionState(RequestId id, std::string window, BridgeCore::Replier replier,
                                     BridgeCore::PageRoom room, boost::asio::any_io_executor executor)
    : id_(std::move(id)),
      window_(std::move(window)),
      replier_(std::move(replier)),
      room_(std::move(room)),
      executor_(std::move(executor)) {}

void SubscriptionState::item(boost::json::value item) {
  // Declared before the lock, so a claim taken out but not used is released after the mutex is let
  // go; each claim serves one item at most.
  BridgeCore::ClaimedReply claimed;
  // The replier does not block, so sending under the lock keeps "nothing after stop" exact.
  std::lock_guard lock(mutex_);
  claimed.swap(claimed_);
  if (stopped_ || ended_) return;
  if (claimed) claimed(event_reply(id_, std::move(item)));
  else replier_(window_, event_reply(id_, std::move(item)));
}

void SubscriptionState::end() {
  StopSubscription released;
  BridgeCore::ClaimedReply unused;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    // Once ended, the stop function is dropped unrun and any claim released, both after the lock
    // is let go.
    released.swap(stop_);
    unused.swap(claimed_);
  }
}

// With no has_room hook the window is unlimited.
bool SubscriptionState::has_room() const { return !room_.has_room || stopped() || room_.has_room(window_); }

bool SubscriptionState::claim_room(std::size_t bytes) {
  // A stopped subscription drops its items: nothing to claim.
  if (!room_.try_claim || stopped()) return true;
  auto claimed = room_.try_claim(window_, bytes);
  // No room: nothing is claimed and the caller is told so.
  if (!claimed) return false;
  std::lock_guard lock(mutex_);
  // The one replaced (or, once stopped, this one) gives its room back as the lock is let go.
  if (!stopped_ && !ended_) claimed.swap(claimed_);
  return true;
}

void SubscriptionState::when_room(std::function<void()> ready) {
  if (!room_.when_room || stopped()) {
    // Even then ready runs later as a task, never inside this call.
    boost::asio::post(executor_, std::move(ready));
    return;
  }
  room_.when_room(window_, std::move(ready));
}

bool SubscriptionState::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void SubscriptionState::fail(const ProcedureError& error) {
  std::lock_guard lock(mutex_);
  // After a failure the stream counts as ended, so later items are dropped too.
  if (!stopped_ && !ended_) replier_(window_, error_reply(id_, error));
  ended_ = true;
}

void SubscriptionState::attach(StopSubscription stop) {
  {
    std::lock_guard lock(mutex_);
    if (!stopped_ && !ended_) {
      stop_ = std::move(stop);
      return;
    }
    // Only a stop that came before the body attached runs the function here, outside the lock; an
    // ended stream discards it.
    if (ended_) stop = nullptr;
  }
  if (stop) stop();
}

StopSubscription SubscriptionState::signal_stop() {
  BridgeCore::ClaimedReply unused;
  std::lock_guard lock(mutex_);
  stopped_ = true;
  unused.swap(claimed_);
  StopSubscription stop;
  stop.swap(stop_);
  return stop;
}

std::uint64_t SubscriptionTable::current_generation() {
  std::lock_guard lock(mutex);
  return generation;
}

std::vector<StopSubscription> SubscriptionTable::stop_all() {
  std::map<RequestId, std::shared_ptr<SubscriptionState>> taken;
  {
    std::lock_guard lock(mutex);
    // Raised under the same mutex that start_subscription holds while it compares generations, so
    // a start read before this reset is never entered.
    ++generation;
    taken.swap(entries);
  }
  std::vector<StopSubscription> stops;
  for (auto& [id, state] : taken)
    if (auto stop = state->signal_stop()) stops.push_back(std::move(stop));
  return stops;
}

}  // namespace kestrolune::rpc
