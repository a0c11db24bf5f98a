#pragma once
// "websocket.server": a WebSocket server on 127.0.0.1 and a port, whose client events
// are the subscription's items, [client id, Message], until the subscription stops.
#include "kestrolune/servers/item_stream.hpp"
#include "kestrolune/servers/router_context.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>

namespace kestrolune::servers {

// Room in a server's queue of items on their way to the page.
inline constexpr std::size_t server_item_room = 16;

// Starts the server. Throws std::runtime_error when the port cannot be bound; the
// port's table entry is then left as it was.
std::shared_ptr<ItemStream> start_websocket_server(boost::asio::any_io_executor executor,
                                                   std::shared_ptr<RouterContext> context, std::uint16_t port);

}  // namespace kestrolune::servers
