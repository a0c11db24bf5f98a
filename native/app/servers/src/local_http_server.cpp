// The only translation unit of the servers that includes the HTTP and WebSocket library.
#include "kestrolune/servers/local_http_server.hpp"

#include "kestrolune/common/ascii.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <map>
#include <mutex>

namespace kestrolune::servers {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t body_limit = 2 * 1024 * 1024;
// Connections that have not been upgraded (still in their HTTP exchange). Another local
// user's idle connections must neither use up the app's descriptors nor keep a real client
// out, and clients that arrive together must not be taken for idle ones: a client sends its
// handshake as soon as it has connected, an idle connection sends nothing. So once
// `quiet_connection_limit` connections have sent nothing yet, the oldest of them makes room
// when it has been quiet for `quiet_grace` and still has nothing waiting. All together
// they stay within `http_connection_limit` (room for a burst of all 256 clients a server
// takes, and more): past it the oldest one makes room whatever it sent, the quiet first.
// Upgraded WebSocket clients are not counted here.
constexpr std::size_t quiet_connection_limit = 64;
constexpr std::chrono::milliseconds quiet_grace{1000};
constexpr std::size_t http_connection_limit = 320;
constexpr std::size_t first_read_size = 4096;
constexpr std::chrono::seconds request_time_limit{5};

// Why the request is not a WebSocket opening handshake that the upgrade would accept.
std::string upgrade_problem(const http::request<http::string_body>& req) {
  if (req.method() != http::verb::get) return "Request method must be `GET`";
  if (req.version() < 11) return "Request must be HTTP/1.1 or later";
  if (!http::token_list{req[http::field::connection]}.exists("upgrade"))
    return "Connection header did not include 'upgrade'";
  if (!http::token_list{req[http::field::upgrade]}.exists("websocket"))
    return "`Upgrade` header did not include 'websocket'";
  if (req[http::field::sec_websocket_version] != "13")
    return "`Sec-WebSocket-Version` header did not have expected value `13`";
  auto key = req[http::field::sec_websocket_key];
  if (key.empty() || key.size() > 24) return "`Sec-WebSocket-Key` header missing or invalid";
  return {};
}

HttpRequest to_request(const http::request<http::string_body>& req) {
  HttpRequest out;
  out.method = std::string(req.method_string());
  std::string_view target = req.target();
  auto q = target.find('?');
  out.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) out.query = std::string(target.substr(q + 1));
  for (const auto& field : req)
    out.headers.emplace_back(common::ascii_lower(field.name_string()), std::string(field.value()));
  out.body = req.body();
  out.upgrade_problem = upgrade_problem(req);
  return out;
}

class BeastWebSocket final : public WebSocketConnection, public std::enable_shared_from_this<BeastWebSocket> {
 public:
  explicit BeastWebSocket(beast::tcp_stream stream) : ws_(std::move(stream)) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  }

  websocket::stream<beast::tcp_stream>& stream() { return ws_; }

  asio::any_io_executor executor() const override { return ws_.get_executor(); }

  asio::awaitable<std::optional<Part>> read_some(asio::mutable_buffer into) override {
    auto [ec, n] = co_await ws_.async_read_some(into, use_tuple);
    if (ec) co_return std::nullopt;
    co_return Part{n, ws_.is_message_done(), ws_.got_text() ? Kind::text : Kind::binary};
  }

  std::size_t message_limit() const override { return ws_.read_message_max(); }

  asio::awaitable<bool> write_text(std::string text) override {
    ws_.text(true);
    auto [ec, n] = co_await ws_.async_write(asio::buffer(text), use_tuple);
    co_return !ec;
  }

  void drop() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      beast::error_code ec;
      self->ws_.next_layer().socket().shutdown(tcp::socket::shutdown_both, ec);
      self->ws_.next_layer().close();
    });
  }

 private:
  mutable websocket::stream<beast::tcp_stream> ws_;  // get_executor() is not const
};

struct Connection {
  explicit Connection(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  std::uint64_t order = 0;                         // when it was accepted; set before it is served
  std::chrono::steady_clock::time_point accepted;  // likewise; read under the server's mutex
  bool spoke = false;                              // bytes have arrived; touched on the connection's strand only
  bool busy = false;                               // a request is being answered; strand only
  bool evicted = false;                            // made room for a newer one: closes after its answer; strand only

  // Still silent: nothing read and nothing waiting to be read. Strand only.
  bool silent() {
    beast::error_code ec;
    return !spoke && stream.socket().available(ec) == 0 && !ec;
  }
};

}  // namespace

struct LocalHttpServer::Impl : std::enable_shared_from_this<LocalHttpServer::Impl> {
  Impl(asio::any_io_executor ex, RequestHandler h)
      : executor(std::move(ex)), acceptor(asio::make_strand(executor)), handler(std::move(h)) {}

  asio::any_io_executor executor;
  tcp::acceptor acceptor;
  RequestHandler handler;
  std::function<void()> port_released;
  std::uint16_t port = 0;

  std::mutex mutex;
  bool stopping = false;
  std::uint64_t accepted = 0;
  // Connections in their HTTP exchange by order of acceptance: those that have sent nothing
  // yet, and those whose request has begun.
  std::map<std::uint64_t, std::weak_ptr<Connection>> quiet;
  std::map<std::uint64_t, std::weak_ptr<Connection>> talking;

  bool is_stopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  // Under the mutex: the oldest quiet connection once it has been quiet long enough.
  std::shared_ptr<Connection> take_long_quiet(std::chrono::steady_clock::time_point now) {
    if (quiet.size() < quiet_connection_limit) return nullptr;
    auto oldest = quiet.begin()->second.lock();
    if (oldest && now - oldest->accepted < quiet_grace) return nullptr;
    quiet.erase(quiet.begin());
    return oldest;
  }

  // Under the mutex, once there are too many: the oldest quiet connection, else the oldest
  // talking one (a request under way shows a client more than silence does).
  std::shared_ptr<Connection> take_oldest() {
    if (quiet.size() + talking.size() < http_connection_limit) return nullptr;
    auto& from = quiet.empty() ? talking : quiet;
    auto oldest = from.begin()->second.lock();
    from.erase(from.begin());
    return oldest;
  }

  enum class Admission { served, stopping };
  Admission track(const std::shared_ptr<Connection>& c) {
    std::shared_ptr<Connection> long_quiet;
    std::shared_ptr<Connection> oldest;
    {
      std::lock_guard lock(mutex);
      if (stopping) return Admission::stopping;
      const auto now = std::chrono::steady_clock::now();
      long_quiet = take_long_quiet(now);
      if (!long_quiet) oldest = take_oldest();
      c->order = accepted++;
      c->accepted = now;
      quiet.emplace(c->order, c);
    }
    if (long_quiet) {
      asio::post(long_quiet->stream.get_executor(), [long_quiet] {
        // A handshake that has just arrived keeps it: it counts as talking once read.
        if (long_quiet->silent()) long_quiet->stream.close();
      });
    }
    if (oldest) {
      asio::post(oldest->stream.get_executor(), [oldest] {
        oldest->evicted = true;
        if (!oldest->busy) oldest->stream.close();
      });
    }
    return Admission::served;
  }

  void spoke(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(mutex);
    if (stopping) return;
    quiet.erase(c->order);
    talking.emplace(c->order, c);
  }

  void forget(const Connection& c) {
    std::lock_guard lock(mutex);
    quiet.erase(c.order);
    talking.erase(c.order);
  }

  HttpReply answer(const HttpRequest& request) {
    try {
      return handler(request);
    } catch (const std::exception&) {
      return HttpReply::empty(500);
    }
  }

  void shutdown() {
    std::map<std::uint64_t, std::weak_ptr<Connection>> open;
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      stopping = true;
      open.swap(quiet);
      open.merge(talking);
    }
    asio::post(acceptor.get_executor(), [self = shared_from_this()] {
      beast::error_code ec;
      self->acceptor.close(ec);
      if (self->port_released) self->port_released();
    });
    for (auto& [_, weak] : open) {
      auto c = weak.lock();
      if (!c) continue;
      asio::post(c->stream.get_executor(), [c] {
        if (!c->busy) c->stream.close();  // answering connections close after their answer
      });
    }
  }

  static asio::awaitable<void> accept_loop(std::shared_ptr<Impl> self) {
    for (;;) {
      auto [ec, socket] =
          co_await self->acceptor.async_accept(asio::any_io_executor(asio::make_strand(self->executor)), use_tuple);
      if (!self->acceptor.is_open()) co_return;
      if (ec) {
        // Out of descriptors or a connection reset before it was taken: try again shortly.
        asio::steady_timer pause(self->acceptor.get_executor(), std::chrono::milliseconds(20));
        co_await pause.async_wait(use_tuple);
        continue;
      }
      auto connection = std::make_shared<Connection>(std::move(socket));
      if (self->track(connection) == Admission::stopping) co_return;
      asio::co_spawn(connection->stream.get_executor(), serve(self, connection), asio::detached);
    }
  }

  static asio::awaitable<void> serve(std::shared_ptr<Impl> self, std::shared_ptr<Connection> c) {
    beast::flat_buffer buffer;
    // The whole request, also the wait for it on a kept-alive connection.
    c->stream.expires_after(request_time_limit);
    // Its first bytes tell a client from an idle connection.
    auto [ec, n] = co_await c->stream.async_read_some(buffer.prepare(first_read_size), use_tuple);
    buffer.commit(n);
    if (!ec) {
      c->spoke = true;
      self->spoke(c);
      if (co_await answer_requests(self, c, buffer)) co_return;  // upgraded to WebSocket
    }
    beast::error_code ignored;
    c->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    c->stream.close();
    self->forget(*c);
  }

  // Answers requests until the connection is to close (false) or has left the HTTP server
  // as a WebSocket connection (true).
  static asio::awaitable<bool> answer_requests(std::shared_ptr<Impl> self, std::shared_ptr<Connection> c,
                                               beast::flat_buffer& buffer) {
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(body_limit);
      auto [ec, n] = co_await http::async_read(c->stream, buffer, parser, use_tuple);
      if (ec) {
        if (ec == http::error::body_limit) {
          http::response<http::string_body> res{http::status::payload_too_large, 11};
          res.keep_alive(false);
          res.prepare_payload();
          co_await http::async_write(c->stream, res, use_tuple);
        }
        co_return false;
      }
      c->busy = true;
      auto& req = parser.get();
      HttpRequest request = to_request(req);
      HttpReply reply = self->answer(request);

      if (reply.upgrade && request.is_valid_upgrade()) {
        // The connection leaves the HTTP server: shutdown no longer touches it.
        self->forget(*c);
        c->stream.expires_never();
        auto ws = std::make_shared<BeastWebSocket>(std::move(c->stream));
        auto [aec] = co_await ws->stream().async_accept(parser.release(), use_tuple);
        reply.upgrade(aec ? nullptr : ws);
        co_return true;
      }

      http::response<http::string_body> res;
      res.version(req.version());
      res.result(reply.status);
      for (const auto& [name, value] : reply.headers) res.set(name, value);
      res.body() = std::move(reply.body);
      const bool keep_alive = req.keep_alive() && !self->is_stopping();
      res.keep_alive(keep_alive);
      res.prepare_payload();
      auto [wec, wn] = co_await http::async_write(c->stream, res, use_tuple);
      c->busy = false;
      if (wec || !keep_alive || self->is_stopping() || c->evicted) co_return false;
      c->stream.expires_after(request_time_limit);
    }
  }
};

LocalHttpServer::LocalHttpServer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Stopping fails only when memory or a mutex does; ending the program then is intended.
// NOLINTNEXTLINE(bugprone-exception-escape)
LocalHttpServer::~LocalHttpServer() { shutdown(); }

std::unique_ptr<LocalHttpServer> LocalHttpServer::start(asio::any_io_executor executor, std::uint16_t port,
                                                        RequestHandler handler, std::function<void()> port_released) {
  auto impl = std::make_shared<Impl>(std::move(executor), std::move(handler));
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  // The system's message alone: Boost's own error text adds the source location.
  beast::error_code ec;
  const auto check = [&ec] {
    if (ec) throw std::runtime_error(ec.message());
  };
  impl->acceptor.open(endpoint.protocol(), ec);
  check();
  impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  check();
  impl->acceptor.bind(endpoint, ec);  // fails when the port is taken
  check();
  impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  check();
  impl->port = impl->acceptor.local_endpoint(ec).port();
  check();
  impl->port_released = std::move(port_released);  // only a bound port is released
  asio::co_spawn(impl->acceptor.get_executor(), Impl::accept_loop(impl), asio::detached);
  return std::unique_ptr<LocalHttpServer>(new LocalHttpServer(std::move(impl)));
}

std::uint16_t LocalHttpServer::port() const { return impl_->port; }

void LocalHttpServer::shutdown() { impl_->shutdown(); }

}  // namespace kestrolune::servers
