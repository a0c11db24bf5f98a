#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with WebSocket upgrade, shared by the local
// WebSocket servers and the sign-in listeners.
#include "kestrolune/servers/http_types.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrolune::servers {

class LocalHttpServer {
 public:
  // Binds 127.0.0.1 and the port (0: the system chooses) and starts accepting. Throws
  // std::runtime_error with the system's message when the port cannot be bound. Connections
  // that have not upgraded to WebSocket get a few seconds per request; connections that
  // send nothing make room for new ones after a moment, and only a bounded number of
  // connections is held before upgrading (more than the 256 clients of a burst).
  // port_released, when given, runs once the listening socket has closed after a shutdown.
  static std::unique_ptr<LocalHttpServer> start(boost::asio::any_io_executor executor, std::uint16_t port,
                                                RequestHandler handler, std::function<void()> port_released = {});
  // Stopping fails only when memory or a mutex does; ending the program then is intended.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  ~LocalHttpServer();  // shuts down

  std::uint16_t port() const;

  // Graceful shutdown: stops accepting (the port is free again a moment later), closes idle
  // connections and lets requests that are being answered finish, then closes them.
  // Upgraded WebSocket connections are not affected.
  void shutdown();

  struct Impl;

 private:
  explicit LocalHttpServer(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace kestrolune::servers
