#pragma once
// How a running subscription hands its items to the bridge.
//
// A subscription's body starts its work and returns at once with a StopSubscription; from
// then on it reports through its sink from any thread: item() for each value, end() when
// the stream is over. The bridge sends nothing after the subscriber has stopped it, so a
// body need not check stopped() before reporting.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace kestrolune::rpc {

// Called once when the subscriber stops a subscription whose stream has not ended. It must
// not block (it may run on the main thread); destroying it releases what the work holds.
using StopSubscription = std::function<void()>;

// The bridge's side of one subscription; tests of a procedure may provide their own.
class SubscriptionChannel {
 public:
  virtual ~SubscriptionChannel() = default;
  virtual void item(boost::json::value item) = 0;
  virtual void end() = 0;
  virtual bool stopped() const = 0;
  // The shell's runtime, on which the work should run.
  virtual boost::asio::any_io_executor executor() const = 0;
  // Whether the subscriber takes more items now. A producer that can wait asks before it takes
  // an item, and claims room for the item before it sends it: a claim that is refused claims
  // nothing, and the producer holds the item back until `ready` runs (on the runtime), then
  // claims again. A claim goes with the next item sent; a later claim replaces an unused one.
  virtual bool has_room() const { return true; }
  virtual bool claim_room(std::size_t /*bytes*/) { return true; }
  virtual void when_room(std::function<void()> ready) { boost::asio::post(executor(), std::move(ready)); }
};

template <class Item>
class SubscriptionSink {
 public:
  explicit SubscriptionSink(std::shared_ptr<SubscriptionChannel> channel) : channel_(std::move(channel)) {}

  // An item that cannot be written as JSON is an error item, which the stream drops.
  void next(const Item& item) const { next_json(item); }
  // Moves what the item holds into its JSON where its conversion can (large texts).
  void next(Item&& item) const { next_json(std::move(item)); }
  // An error inside a running stream: dropped, the stream goes on.
  void error() const {}
  void end() const { channel_->end(); }
  bool stopped() const { return channel_->stopped(); }
  boost::asio::any_io_executor executor() const { return channel_->executor(); }
  // See SubscriptionChannel: producers that can wait hold back while there is no room.
  bool has_room() const { return channel_->has_room(); }
  bool claim_room(std::size_t bytes) const { return channel_->claim_room(bytes); }
  void when_room(std::function<void()> ready) const { channel_->when_room(std::move(ready)); }

 private:
  template <class From>
  void next_json(From&& item) const {
    boost::json::value json;
    try {
      json = boost::json::value_from(std::forward<From>(item));
    } catch (const std::exception&) {
      return;
    }
    channel_->item(std::move(json));
  }

  std::shared_ptr<SubscriptionChannel> channel_;
};

}  // namespace kestrolune::rpc
