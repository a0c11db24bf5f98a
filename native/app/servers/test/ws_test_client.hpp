#pragma once
// A WebSocket client for the tests (the HTTP library stays in its own translation unit).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrolune::servers::test {

class WsTestClient {
 public:
  struct Options {
    std::string path = "/";
    // A tiny receive buffer, for a client that is not going to read.
    bool small_receive_buffer = false;
  };
  // Connects and completes the opening handshake; throws with the HTTP status and body
  // of the refusal in what() when the server does not upgrade.
  explicit WsTestClient(std::uint16_t port, const Options& options);
  explicit WsTestClient(std::uint16_t port) : WsTestClient(port, Options{}) {}
  ~WsTestClient();

  void send_text(const std::string& text);
  void send_binary(const std::string& bytes);
  void ping();

  enum class Status { text, binary, closed, timeout };
  struct Read {
    Status status;
    std::string data;
  };
  // The next data message. After a timeout the client cannot read again.
  Read read(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Starts the closing handshake and waits for the server's answer.
  void close();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Status and body of the server's answer to an opening handshake that was refused;
// status 101 when it was accepted.
struct HandshakeAnswer {
  unsigned status = 0;
  std::string body;
};
HandshakeAnswer try_handshake(std::uint16_t port, const std::string& path = "/");

}  // namespace kestrolune::servers::test
