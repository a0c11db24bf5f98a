#include "test_support.hpp"

#include "kestrolune/common/ascii.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// Declared here for run_process, which copies the whole environment into each child.
extern char** environ;

namespace kestrolune::servers::test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Puller::Result Puller::next(std::chrono::milliseconds limit) {
  // At most one async_next is outstanding. A request that timed out stays in pending_, and the
  // next call waits on the same future instead of asking the stream again, so no item is lost.
  if (!pending_) {
    auto promise = std::make_shared<std::promise<std::optional<boost::json::value>>>();
    pending_ = promise->get_future();
    // The promise is shared because the callback may run after this call has already returned on a
    // timeout.
    stream_->async_next([promise](std::optional<StreamItem> item) {
      promise->set_value(item ? std::optional(std::move(item->value)) : std::nullopt);
    });
  }
  if (pending_->wait_for(limit) != std::future_status::ready) return {Status::timeout, nullptr};
  auto value = pending_->get();
  // Clearing pending_ lets the next call request a new item.
  pending_.reset();
  if (!value) return {Status::ended, nullptr};
  return {Status::item, std::move(*value)};
}

boost::json::value Puller::item(std::chrono::milliseconds limit) {
  // On timeout or end, records a failure and returns the null value from next.
  auto r = next(limit);
  EXPECT_EQ(r.status, Status::item) << "no item arrived";
  return r.value;
}

namespace {

// The lowest port the system hands out on its own (to clients' sockets, and to port 0).
std::uint16_t lowest_ephemeral_port() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  unsigned low = 0;
  // Reads the first number of the range. It yields 0 when the file is missing or unreadable, which
  // sends free_port straight to its fallback.
  return range >> low && low <= 65535 ? static_cast<std::uint16_t>(low) : 0;
}

// Only opens and binds, without listening, and the acceptor closes on return, so the port is free
// again for the caller.
bool can_listen_on(asio::io_context& io, std::uint16_t port) {
  tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  acceptor.open(tcp::v4(), ec);
  if (!ec) acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  return !ec;
}

}  // namespace

std::uint16_t free_port() {
  asio::io_context io;
  // Below the system's own range: a port a test frees and listens on again cannot meanwhile
  // become the local end of some other process's client connection.
  constexpr std::uint16_t lowest = 10000;
  const auto ephemeral = lowest_ephemeral_port();
  // Random tries are made only when more than 1000 ports lie between 10000 and the system range.
  // For example, with the range starting at 32768, up to 200 candidates are drawn from 10000 to
  // 32767.
  if (ephemeral > lowest + 1000) {
    std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<unsigned> port(lowest, ephemeral - 1u);
    for (int attempt = 0; attempt < 200; ++attempt) {
      const auto candidate = static_cast<std::uint16_t>(port(pick));
      if (can_listen_on(io, candidate)) return candidate;
    }
  }
  // Fallback: port 0 lets the system choose a port from its own range.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

bool is_listening(std::uint16_t port) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  // A successful connect to loopback means something accepts on that port; the socket closes on
  // return.
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  return !ec;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is always tried at least once, and once more after every 10 ms sleep. False is
  // returned only when a failed check finds the deadline already past.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int fds[2];
  // If the pipe cannot be made, a default result is returned without spawning.
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout becomes the pipe's write end and its copy of the read end is closed; stderr
  // is inherited from the parent.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_strings;
  // The child gets the parent's environment followed by the extra entries.
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (const auto& e : env) env_strings.push_back(e);
  std::vector<char*> envp;
  envp.reserve(env_strings.size() + 1);
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  // posix_spawnp searches PATH for argv[0].
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end before reading; otherwise read would never see end of file
  // after the child exits.
  close(fds[1]);
  ProcessResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  // A failed spawn has no child to wait for, so exit_code keeps whatever ProcessResult starts
  // with.
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

HttpResult curl(std::uint16_t port, const std::string& path, const std::vector<std::string>& args) {
  // -i puts the status line and headers into the output, -sS hides the progress meter but keeps
  // error messages, and --max-time limits each call to 10 s. The extra args come before the URL.
  std::vector<std::string> argv{"curl", "-sS", "-i", "--max-time", "10"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("http://127.0.0.1:" + std::to_string(port) + path);
  auto out = run_process(argv).out;
  HttpResult result;
  // Skip interim answers (100 Continue) and parse the final status line and headers.
  std::size_t pos = 0;
  for (;;) {
    auto head_end = out.find("\r\n\r\n", pos);
    // Output without a complete header block, as when the connection fails, returns status and
    // body as HttpResult starts them.
    if (head_end == std::string::npos) return result;
    std::istringstream head(out.substr(pos, head_end - pos));
    std::string line;
    std::getline(head, line);
    // The status is the three characters after the first space, e.g. 200 from "HTTP/1.1 200 OK".
    result.status = std::stoi(line.substr(line.find(' ') + 1, 3));
    // Headers from an interim 100 answer are discarded.
    result.headers.clear();
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      // Names are lowercased so lookups ignore case. The value starts after the colon and any
      // spaces, and a repeated name keeps the last value.
      result.headers[common::ascii_lower(std::string_view(line).substr(0, colon))] =
          line.substr(line.find_first_not_of(' ', colon + 1));
    }
    pos = head_end + 4;
    if (result.status != 100) break;
  }
  // The body is everything after the final header block.
  result.body = out.substr(pos);
  return result;
}

}  // namespace kestrolune::servers::test
