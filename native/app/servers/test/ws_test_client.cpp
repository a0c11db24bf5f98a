/*
 * A blocking WebSocket client for tests, talking to a server on the IPv4 loopback address through
 * Beast over its own io_context. The constructor connects and completes the opening handshake
 * under a ten-second deadline, then clears the deadline. Sends, ping and close then block on that
 * stream. read starts an asynchronous read and drives the io_context for at most the given limit,
 * so a silent server gives a timeout instead of a hang. try_handshake makes one separate
 * connection and reports the server's status and body.
 */
#include "ws_test_client.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <stdexcept>

namespace kestrolune::servers::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct WsTestClient::Impl {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
};

WsTestClient::WsTestClient(std::uint16_t port, const Options& options) : impl_(std::make_unique<Impl>()) {
  auto& socket = impl_->ws.next_layer().socket();
  socket.open(tcp::v4());
  // Set on the opened socket before connect, so the small buffer is in effect for the whole
  // connection.
  if (options.small_receive_buffer) socket.set_option(asio::socket_base::receive_buffer_size(4096));
  impl_->ws.next_layer().expires_after(std::chrono::seconds(10));
  impl_->ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  websocket::response_type res;
  beast::error_code ec;
  impl_->ws.handshake(res, "127.0.0.1:" + std::to_string(port), options.path, ec);
  if (ec) throw std::runtime_error(std::to_string(res.result_int()) + " " + res.body());
  impl_->ws.next_layer().expires_never();
}

WsTestClient::~WsTestClient() = default;

void WsTestClient::send_text(const std::string& text) {
  impl_->ws.text(true);
  impl_->ws.write(asio::buffer(text));
}

void WsTestClient::send_binary(const std::string& bytes) {
  impl_->ws.binary(true);
  impl_->ws.write(asio::buffer(bytes));
}

void WsTestClient::ping() { impl_->ws.ping({}); }

WsTestClient::Read WsTestClient::read(std::chrono::milliseconds limit) {
  std::optional<beast::error_code> done;
  impl_->buffer.clear();
  impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) { done = ec; });
  impl_->io.restart();
  impl_->io.run_for(limit);
  if (!done) {
    // The read handler captures done by reference, so the cancelled read is run to completion
    // here, before done goes out of scope.
    impl_->ws.next_layer().cancel();
    impl_->io.restart();
    impl_->io.run();
    return {Status::timeout, {}};
  }
  // A close frame from the server and a socket error both end here, with the error's message as
  // the data.
  if (*done) return {Status::closed, done->message()};
  return {impl_->ws.got_text() ? Status::text : Status::binary, beast::buffers_to_string(impl_->buffer.data())};
}

void WsTestClient::close() {
  beast::error_code ec;
  impl_->ws.close(websocket::close_code::normal, ec);
}

HandshakeAnswer try_handshake(std::uint16_t port, const std::string& path) {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  ws.next_layer().expires_after(std::chrono::seconds(10));
  ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  websocket::response_type res;
  beast::error_code ec;
  ws.handshake(res, "127.0.0.1", path, ec);
  return {res.result_int(), res.body()};
}

}  // namespace kestrolune::servers::test
