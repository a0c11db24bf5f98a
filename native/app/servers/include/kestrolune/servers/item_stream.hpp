#pragma once
// The running work of a subscription, as its driver sees it: items are pulled one at a
// time, and stop() (or dropping the stream) ends the work and its listener.
#include "kestrolune/servers/client_budget.hpp"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/json/value.hpp>

#include <optional>

namespace kestrolune::servers {

struct StreamItem {
  boost::json::value value;
  // What the item holds of the clients' budget: kept until the item has gone on to the page.
  BudgetLease held;
};

class ItemStream {
 public:
  using NextHandler = boost::asio::any_completion_handler<void(std::optional<StreamItem>)>;

  virtual ~ItemStream() = default;
  // Completes with the next item, or with an empty optional once the stream has ended.
  // One pull at a time.
  virtual void async_next(NextHandler handler) = 0;
  // An item that is ready now, without waiting; empty when none is (the stream may go on).
  virtual std::optional<StreamItem> try_next() { return std::nullopt; }
  // Ends the work; a pending pull completes empty. Safe from any thread, more than once.
  virtual void stop() = 0;
};

}  // namespace kestrolune::servers
