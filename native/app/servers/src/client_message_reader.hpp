#pragma once
// Reads a WebSocket client's messages within the byte budget that all clients share.
#include "kestrolune/servers/client_budget.hpp"
#include "kestrolune/servers/http_types.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/string.hpp>

#include <cstddef>
#include <optional>

namespace kestrolune::servers {

struct ClientMessage {
  WebSocketConnection::Kind kind;
  boost::json::string data;  // read into its final place: it moves on into the item as it is
  BudgetLease held;          // covers the storage of `data`
};

// What a reader takes before each message. A message that fits is read with these bytes
// alone; a longer one first takes what the longest message may need and then reads on, so
// a message once begun never waits for the budget: readers that each held part of a message
// could otherwise wait for each other for ever.
inline constexpr std::size_t first_read_bytes = std::size_t{16} * 1024;

// The next message; empty once the connection has ended or the reader has been closed.
boost::asio::awaitable<std::optional<ClientMessage>> read_client_message(WebSocketConnection& connection,
                                                                         ClientBudget::Reader& reader);

}  // namespace kestrolune::servers
