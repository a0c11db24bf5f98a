// Connection-level behaviour: connect timeout, proxy from the environment, TLS trust.
#include "support/exchange.hpp"
#include "support/peer_process.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrolune::http {
namespace {

using test::CommandRunner;
using test::error_of;

// A listening socket that never accepts and whose backlog is already full, so that a
// further connection attempt gets no answer at all.
class FullBacklog {
 public:
  // The address has port 0, so bind lets the system choose a free loopback port, which getsockname
  // then reads back. listen uses a backlog of 0, and four further non-blocking connects are made
  // to occupy it.
  FullBacklog() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 0) != 0)
      throw std::runtime_error("cannot listen on the loopback address");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      fcntl(fd, F_SETFL, O_NONBLOCK);
      // Non-blocking: the attempt stays pending in the backlog, which is all it is for.
      (void)connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(fd);
    }
  }
  // The fillers are closed before the listener so no pending attempt outlives the socket it is
  // queued on.
  ~FullBacklog() {
    for (int fd : fillers_) close(fd);
    close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// With a 1000 ms connect timeout, the send must fail with the send-error prefix after at least 900
// ms and less than 1500 ms. Being that late rules out an immediate refusal, and being that early
// rules out a longer system timeout. The clock starts after fetch, so only the send is timed.
TEST(Network, ConnectTimeoutBoundsTheConnectionPhase) {
  FullBacklog backlog;
  CommandRunner runner;
  const std::string target = "http://127.0.0.1:" + std::to_string(backlog.port()) + "/";
  auto args = CommandRunner::args("GET", target);
  args.connect_timeout_ms = 1000;
  const auto rid = fetch(runner.state(), std::move(args));
  const auto started = std::chrono::steady_clock::now();
  const auto text = error_of([&] { runner.send(rid); });
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(text.starts_with("error sending request for url (" + target + "): ")) << text;
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
}

TEST(Network, ProxyFromTheEnvironmentIsUsed) {
  auto proxy = test::start_http_peer();
  // Both spellings of no_proxy are cleared, so nothing exempts the target host from the proxy.
  setenv("http_proxy", proxy.base().c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  CommandRunner runner;
  const auto exchange = runner.get("http://proxied.example/path?q=1");
  unsetenv("http_proxy");
  EXPECT_EQ(exchange.head.status, 200);
  // The peer answers with the absolute URL it was asked for, which shows the request went through
  // it as a proxy. The response's url stays the one the page asked for.
  EXPECT_EQ(exchange.text(), R"({"proxied": "http://proxied.example/path?q=1"})");
  EXPECT_EQ(exchange.head.url, "http://proxied.example/path?q=1");
}

// A test CA and a server certificate for 127.0.0.1, made with the openssl tool.
class TestCa {
 public:
  // The directory is named after the process id. Each openssl step runs only if the one before it
  // succeeded, so any failure makes the script exit nonzero, and the constructor throws.
  TestCa() {
    dir_ = std::filesystem::temp_directory_path() / ("kl-http-tls-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string d = dir_.string();
    const std::string script =
        "cd " + d +
        " && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=kl-test-ca 2>/dev/null "
        "&& "
        "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null && "
        "printf 'subjectAltName=IP:127.0.0.1\\n' > ext && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile "
        "ext 2>/dev/null";
    if (std::system(script.c_str()) != 0) throw std::runtime_error("openssl failed");
  }
  // Removes the whole directory, including the keys, the CSR and the serial file.
  ~TestCa() { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  // Answers the CA certificate's PEM text, which is passed to HttpOptions to build the trusting
  // runner.
  std::string ca_pem() const {
    std::ifstream in(path("ca.pem"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path dir_;
};

TEST(Network, TlsWorksWithATrustedTestCaAndFailsWithout) {
  TestCa ca;
  auto server = test::start_http_peer({"--tls", ca.path("server.pem"), ca.path("server.key")});
  const std::string target = "https://127.0.0.1:" + std::to_string(server.port()) + "/bytes/10";

  // Trust here comes only from the test CA's PEM given in the options; the 10-byte body and the
  // unchanged url show the TLS exchange completed.
  CommandRunner trusted(HttpOptions{ca.ca_pem()});
  const auto exchange = trusted.get(target);
  EXPECT_EQ(exchange.head.status, 200);
  EXPECT_EQ(exchange.body.size(), 10u);
  EXPECT_EQ(exchange.head.url, target);

  // With default options the same server is not trusted, and the failure shows up at send with the
  // usual send-error prefix.
  CommandRunner untrusted;
  const auto rid = fetch(untrusted.state(), CommandRunner::args("GET", target));
  const auto text = error_of([&] { untrusted.send(rid); });
  EXPECT_TRUE(text.starts_with("error sending request for url (" + target + "): ")) << text;
}

}  // namespace
}  // namespace kestrolune::http
