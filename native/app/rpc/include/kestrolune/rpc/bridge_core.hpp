#pragma once
// The host's end of the bridge, without the web view: page loads and window closes keep the
// window table, each message on the request event becomes one task per request on the
// runtime, and replies go out through a callback.
//
// Locks: the window table's mutex may be held while a window's subscription table is
// locked, never the other way round. No code path waits for the main thread while holding
// either; stop functions run as tasks on the runtime, outside every lock.
#include "kestrolune/rpc/router.hpp"
#include "kestrolune/rpc/wire.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrolune::rpc {

class SubscriptionTable;

class BridgeCore : public std::enable_shared_from_this<BridgeCore> {
 public:
  // Sends one reply to a window. Must not block.
  using Replier = std::function<void(const std::string& window, boost::json::value reply)>;
  using ContextFunction = std::function<ContextPtr(const std::string& window)>;
  // Sends one reply with the room claimed for it; dropped unsent, it gives the room back.
  using ClaimedReply = std::function<void(boost::json::value reply)>;
  // Whether a window's page takes more now, and a call of `ready` on the runtime once it does
  // (or once the page or window is gone). Subscriptions whose producers can wait hold back
  // while it does not, and claim room for each item before they send it: `try_claim` claims
  // about `bytes` at once while the page has room (empty otherwise), so that producers woken
  // together see each other's claims. Without these there is always room.
  struct PageRoom {
    std::function<bool(const std::string& window)> has_room;
    std::function<ClaimedReply(const std::string& window, std::size_t bytes)> try_claim;
    std::function<void(const std::string& window, std::function<void()> ready)> when_room;
  };

  static std::shared_ptr<BridgeCore> create(std::shared_ptr<const Router> router, ContextFunction context,
                                            boost::asio::any_io_executor executor, Replier replier, PageRoom room = {});
  ~BridgeCore();

  // A page starts loading in a window. The first load enters the window into the table and
  // answers true; a later one stops every subscription of the window.
  bool page_loaded(const std::string& window);
  // The window is asked to close: it leaves the table and its subscriptions stop.
  void window_closing(const std::string& window);

  // One message on the request event. Messages that cannot be read whole, and messages
  // from a window without a loaded page, are dropped without a reply.
  void handle_message(const std::string& window, const boost::json::value& payload);
  void handle_message(const std::string& window, std::string_view payload_text);

  // Subscription ids registered for a window (running, or ended and not yet stopped).
  std::size_t subscription_count(const std::string& window) const;

 private:
  BridgeCore(std::shared_ptr<const Router> router, ContextFunction context, boost::asio::any_io_executor executor,
             Replier replier, PageRoom room);

  // A window's subscriptions, and the strand on which its mutations start: each runs as a
  // task of its own, but they begin in the order the page sent them, so that what they hand
  // on (texts to a client, say) keeps that order.
  struct Window {
    std::shared_ptr<SubscriptionTable> subscriptions;
    boost::asio::strand<boost::asio::any_io_executor> mutations;
  };

  void dispatch(const std::string& window, std::vector<RpcRequest> requests);
  // Queries and mutations, each a task of its own.
  static boost::asio::awaitable<void> run_request(std::shared_ptr<BridgeCore> self, std::string window,
                                                  ContextPtr context, RpcRequest request);
  // `generation` is the subscription table's generation when the request arrived.
  void start_subscription(const std::string& window, const std::shared_ptr<SubscriptionTable>& table,
                          std::uint64_t generation, ContextPtr context, RpcRequest request);
  void stop_subscription(SubscriptionTable& table, const RequestId& id);
  void run_stops(std::vector<StopSubscription> stops);

  std::shared_ptr<const Router> router_;
  ContextFunction context_;
  boost::asio::any_io_executor executor_;
  Replier replier_;
  PageRoom room_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, Window, std::less<>> windows_;
};

}  // namespace kestrolune::rpc
