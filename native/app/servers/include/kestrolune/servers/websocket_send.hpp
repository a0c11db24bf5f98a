#pragma once
// "websocket.send" and the readers of the two WebSocket procedures' inputs.
#include "kestrolune/servers/router_context.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrolune::servers {

struct SendArgs {
  std::uint16_t port = 0;
  std::optional<std::uint8_t> client;  // empty: every client
  std::string data;
};

// An integer from 0 to 65535; empty for any other value.
std::optional<std::uint16_t> read_port(const boost::json::value& input);

// {"port", "client" (optional, may be null), "data"} with other keys ignored, or
// [port, client, data]; empty for any other value.
std::optional<SendArgs> read_send_args(const boost::json::value& input);

// Queues the text for its targets: one client, or every client in ascending id order.
// The locks are held only while the targets are taken and their places in line are
// reserved, so texts keep the order of the sends. Then it waits for room; a client that
// takes nothing from its full queue for the context's send limit, or that has more than the
// context's waiting limit of texts waiting for room, is dropped. Completes when every
// target has taken the text or has been dropped; a port without a server sends nothing.
boost::asio::awaitable<void> websocket_send(std::shared_ptr<RouterContext> context, SendArgs args);

}  // namespace kestrolune::servers
