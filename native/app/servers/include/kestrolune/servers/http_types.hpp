#pragma once
// Plain request and reply records of the local HTTP servers, so that handlers, routes and
// the cross-origin layer stay free of the HTTP library.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrolune::servers {

using Headers = std::vector<std::pair<std::string, std::string>>;  // names in lower case

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target before "?"
  std::string query;   // the target after "?", without it
  Headers headers;
  std::string body;
  // For a request that asks for a WebSocket upgrade: why it is not a valid opening
  // handshake; empty when it is one. Not set for other requests.
  std::optional<std::string> upgrade_problem;

  std::optional<std::string_view> header(std::string_view lower_name) const;
  bool is_valid_upgrade() const { return upgrade_problem && upgrade_problem->empty(); }
};

// One accepted WebSocket connection. Reads and writes run on its own strand
// (executor()); one read and one write may be outstanding at a time.
class WebSocketConnection {
 public:
  enum class Kind { text, binary };
  struct Part {
    std::size_t bytes;  // written to the start of the buffer
    bool message_done;  // the message is whole with them
    Kind kind;
  };

  virtual ~WebSocketConnection() = default;
  virtual boost::asio::any_io_executor executor() const = 0;
  // Reads data of the current or next message into `into` (which must have room); empty after
  // a close message or an error, such as a message longer than message_limit(). Pings are
  // answered by the WebSocket layer and never show up here.
  virtual boost::asio::awaitable<std::optional<Part>> read_some(boost::asio::mutable_buffer into) = 0;
  // The longest message the WebSocket layer takes.
  virtual std::size_t message_limit() const = 0;
  virtual boost::asio::awaitable<bool> write_text(std::string text) = 0;
  // Drops the TCP connection without a closing handshake. Safe from any thread.
  virtual void drop() = 0;
};

using UpgradeHandler = std::function<void(std::shared_ptr<WebSocketConnection>)>;

struct HttpReply {
  unsigned status = 200;
  Headers headers;
  std::string body;
  // When set (for a valid upgrade request), the server answers the handshake with 101
  // and then hands the connection over; when the handshake fails it is called with null.
  UpgradeHandler upgrade;

  static HttpReply text(unsigned status, std::string body);
  static HttpReply empty(unsigned status) { return HttpReply{status, {}, {}, {}}; }
  void set_header(std::string lower_name, std::string value);
};

// Runs on the connection's strand and must not block.
using RequestHandler = std::function<HttpReply(const HttpRequest&)>;

// Dispatches by path and then method: an unknown path goes to the fallback (404 with an
// empty body unless one is given), a known path with another method gets 405.
class Routes {
 public:
  Routes& on(std::string method, std::string path, RequestHandler handler);
  Routes& fallback(RequestHandler handler);
  HttpReply operator()(const HttpRequest& request) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    RequestHandler handler;
  };
  std::vector<Route> routes_;
  RequestHandler fallback_;
};

}  // namespace kestrolune::servers
