// Many transfers at once: past the connection cap they wait their turn instead of failing
// for want of descriptors, and a failed transfer always says why.
#include "kestrolune/http/connection_cap.hpp"
#include "support/exchange.hpp"
#include "support/peer_process.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace kestrolune::http {
namespace {

using test::CommandRunner;

// The body's text, or the FetchError text prefixed with "failed: ".
boost::asio::awaitable<std::string> exchange_text(HttpState& state, std::string url) {
  try {
    const auto rid = fetch(state, CommandRunner::args("GET", url));
    co_await fetch_send(state, rid);
    const auto body = co_await fetch_read_body(state, rid);
    co_return std::string(body.begin(), body.end());
  } catch (const FetchError& e) {
    co_return std::string("failed: ") + e.what();
  }
}

// All at once, as a page that starts many requests together.
std::vector<std::string> exchange_all(CommandRunner& runner, const std::vector<std::string>& urls) {
  std::vector<std::future<std::string>> outcomes;
  outcomes.reserve(urls.size());
  for (const auto& url : urls)
    outcomes.push_back(
        boost::asio::co_spawn(runner.executor(), exchange_text(runner.state(), url), boost::asio::use_future));
  std::vector<std::string> out;
  out.reserve(outcomes.size());
  for (auto& outcome : outcomes) out.push_back(outcome.get());
  return out;
}

boost::json::object gate_stats(const test::PeerProcess& peer) {
  return boost::json::parse(test::run_command("curl -s " + peer.base() + "/gate-stats")).as_object();
}

TEST(TransferQueue, CapIsAQuarterOfTheSoftLimitWithinBounds) {
  const struct {
    std::uint64_t soft;
    std::size_t cap;
  } cases[] = {{1024, 256}, {512, 128}, {96, 24}, {8, 4}, {0, 4}, {20000, 256}, {UINT64_MAX, 256}};
  for (const auto& c : cases) EXPECT_EQ(connection_cap(c.soft), c.cap) << c.soft;
}

TEST(TransferQueue, TransfersPastTheCapWaitTheirTurnAndAllComplete) {
  constexpr std::size_t cap = 4;
  auto peer = test::start_http_peer();
  HttpOptions options;
  options.max_connections = cap;
  CommandRunner runner(options);
  auto outcomes = std::async(std::launch::async, [&] {
    return exchange_all(runner, std::vector<std::string>(cap * 3, peer.base() + "/gate"));
  });
  // The server holds every answer until the gate opens: the cap's worth of requests arrive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (gate_stats(peer).at("waiting").as_int64() < static_cast<std::int64_t>(cap) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  test::run_command("curl -s " + peer.base() + "/gate-open");

  EXPECT_EQ(outcomes.get(), std::vector<std::string>(cap * 3, "passed"));
  EXPECT_EQ(gate_stats(peer).at("peak").as_int64(), static_cast<std::int64_t>(cap));
}

// Lowers this process's soft limit of open files for the life of the object.
class SoftDescriptorLimit {
 public:
  explicit SoftDescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~SoftDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  SoftDescriptorLimit(const SoftDescriptorLimit&) = delete;
  SoftDescriptorLimit& operator=(const SoftDescriptorLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(TransferQueue, ManyMoreTransfersThanDescriptorsAllComplete) {
  auto peer = test::start_http_peer();
  const SoftDescriptorLimit limit(128);
  CommandRunner runner;  // its cap comes from the lowered limit
  // Bodies past the prefetch keep their connections open until they are read.
  const std::string url = peer.base() + "/bytes/100000";
  const auto outcomes = exchange_all(runner, std::vector<std::string>(400, url));
  const auto short_one =
      std::find_if(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.size() != 100000; });
  EXPECT_TRUE(short_one == outcomes.end()) << short_one->substr(0, 300);
}

TEST(TransferQueue, AFailedTransferAlwaysSaysWhy) {
  auto peer = test::start_http_peer();
  CommandRunner runner;
  const std::string refused = "http://127.0.0.1:9/";
  const std::string cut = peer.base() + "/cut-head";
  const auto outcomes = exchange_all(runner, {refused, cut});
  EXPECT_TRUE(outcomes[0].starts_with("failed: error sending request for url (" + refused + "): Failed to connect"))
      << outcomes[0];
  EXPECT_EQ(outcomes[1], "failed: error sending request for url (" + cut +
                             "): the connection closed before the end of the response head");
}

}  // namespace
}  // namespace kestrolune::http
