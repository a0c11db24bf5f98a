#pragma once
// One window's running subscriptions, and the bridge's side of each one.
#include "kestrolune/rpc/bridge_core.hpp"
#include "kestrolune/rpc/subscription_sink.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrolune::rpc {

// One subscription from its start until it is stopped. It sends the stream's items as
// events under the subscription id and nothing once the subscription has been stopped or
// its stream has ended.
class SubscriptionState final : public SubscriptionChannel {
 public:
  SubscriptionState(RequestId id, std::string window, BridgeCore::Replier replier, BridgeCore::PageRoom room,
                    boost::asio::any_io_executor executor);

  void item(boost::json::value item) override;
  void end() override;
  bool stopped() const override;
  boost::asio::any_io_executor executor() const override { return executor_; }
  // The window's page room; a stopped subscription drops its items, so it always has room.
  bool has_room() const override;
  bool claim_room(std::size_t bytes) override;
  void when_room(std::function<void()> ready) override;

  // A failure to start: replied under the subscription id unless stopped meanwhile; the
  // stream counts as ended.
  void fail(const ProcedureError& error);
  // Hands over the running body's stop function. When the subscription was stopped while
  // the body started, the function runs now.
  void attach(StopSubscription stop);
  // Marks the subscription stopped; answers the stop function still to run (empty when the
  // stream has ended or the body has not started).
  StopSubscription signal_stop();

 private:
  const RequestId id_;
  const std::string window_;
  const BridgeCore::Replier replier_;
  const BridgeCore::PageRoom room_;
  const boost::asio::any_io_executor executor_;

  mutable std::mutex mutex_;
  bool stopped_ = false;
  bool ended_ = false;
  StopSubscription stop_;
  BridgeCore::ClaimedReply claimed_;  // room claimed for the next item
};

class SubscriptionTable {
 public:
  std::mutex mutex;  // taken by starts, stops and resets
  std::map<RequestId, std::shared_ptr<SubscriptionState>> entries;
  // Counts the page loads (and the close) that emptied the table. A start that a page sent
  // before one of them is not entered: that page is gone and could never stop it.
  std::uint64_t generation = 0;

  std::uint64_t current_generation();
  // Empties the table; answers the stop functions of the subscriptions that still ran.
  std::vector<StopSubscription> stop_all();
};

}  // namespace kestrolune::rpc
