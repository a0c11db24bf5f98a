#include "client_message_reader.hpp"

#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace kestrolune::servers {

namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using Part = WebSocketConnection::Part;

asio::awaitable<std::optional<BudgetLease>> take(ClientBudget::Reader& reader, std::size_t bytes) {
  // Without a round through the runtime when the bytes are free.
  if (auto lease = reader.try_take(bytes)) co_return lease;
  co_return co_await reader.async_take(bytes, asio::use_awaitable);
}

// Reads into the free room of `data`, once.
asio::awaitable<std::optional<Part>> read_on(WebSocketConnection& connection, json::string& data) {
  auto part = co_await connection.read_some(asio::buffer(data.data() + data.size(), data.capacity() - data.size()));
  if (part) data.grow(part->bytes);
  co_return part;
}

}  // namespace

asio::awaitable<std::optional<ClientMessage>> read_client_message(WebSocketConnection& connection,
                                                                  ClientBudget::Reader& reader) {
  auto held = co_await take(reader, first_read_bytes);
  if (!held) co_return std::nullopt;
  json::string data;
  data.reserve(first_read_bytes);
  std::optional<Part> part;
  // A message may arrive in several pieces; it is long only once it overflows the first bytes.
  do {
    part = co_await read_on(connection, data);
    if (!part) co_return std::nullopt;
  } while (!part->message_done && data.size() < data.capacity());
  if (!part->message_done) {
    // One byte more than the longest message: the room never runs out before its last
    // (possibly empty) frame has been read. Large blocks are mapped as they are written,
    // so a shorter message takes only the memory it fills.
    const auto longest = std::max(connection.message_limit(), first_read_bytes) + 1;
    auto rest = co_await take(reader, longest - held->bytes());
    if (!rest) co_return std::nullopt;
    held->join(std::move(*rest));
    data.reserve(longest);
    while (!part->message_done) {
      if (data.size() == data.capacity()) co_return std::nullopt;  // only without a message limit
      part = co_await read_on(connection, data);
      if (!part) co_return std::nullopt;
    }
  }
  // A copy of its own size (shrink_to_fit loses texts short enough for the inline buffer).
  if (data.capacity() - data.size() > data.size() / 4) data = json::string(std::string_view(data), data.storage());
  held->shrink_to(data.capacity());
  co_return ClientMessage{part->kind, std::move(data), std::move(*held)};
}

}  // namespace kestrolune::servers
