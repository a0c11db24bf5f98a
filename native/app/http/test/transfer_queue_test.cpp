// Many transfers at once: past the connection cap they wait their turn instead of failing
// for want of descriptors, a server that never answers holds back only its own origin's
// requests, whatever waits can be ended, and a failed transfer always says why.
#include "kestrolune/http/connection_cap.hpp"
#include "request_life.hpp"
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

// Connections to the peer's silent routes: {open now, closed by the client}.
std::pair<std::int64_t, std::int64_t> silent_connections(const test::PeerProcess& peer) {
  const auto state = boost::json::parse(test::run_command("curl -s " + peer.base() + "/silent-state")).as_object();
  return {state.at("open").as_int64(), state.at("closed").as_int64()};
}

// Polls the peer until its silent connections are `expected`; answers the last seen.
std::pair<std::int64_t, std::int64_t> until_silent(const test::PeerProcess& peer,
                                                   std::pair<std::int64_t, std::int64_t> expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto seen = silent_connections(peer);
  while (seen != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    seen = silent_connections(peer);
  }
  return seen;
}

// "fetch_send" of a prepared request, run in the background: the status, or "failed: " and the
// error text.
std::future<std::string> send_in_background(CommandRunner& runner, std::uint32_t rid) {
  auto send = [](HttpState& state, std::uint32_t id) -> boost::asio::awaitable<std::string> {
    try {
      co_return std::to_string((co_await fetch_send(state, id)).status);
    } catch (const FetchError& e) {
      co_return std::string("failed: ") + e.what();
    }
  };
  return boost::asio::co_spawn(runner.executor(), send(runner.state(), rid), boost::asio::use_future);
}

template <class T>
bool settles(std::future<T>& future) {
  return future.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

TEST(TransferQueue, CapIsAQuarterOfTheSoftLimitWithinBounds) {
  const struct {
    std::uint64_t soft;
    std::size_t cap;
  } cases[] = {{1024, 256}, {512, 128}, {96, 24}, {8, 4}, {0, 4}, {12000, 3000}, {524288, 4096}, {UINT64_MAX, 4096}};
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

TEST(TransferQueue, ASilentServerHoldsOnlyItsOwnOriginsTurns) {
  auto silent = test::start_http_peer();
  auto good = test::start_http_peer();
  HttpOptions options;
  options.max_connections = 8;
  CommandRunner runner(options);
  // More requests to a server that never answers than may run at once in all.
  std::vector<std::future<std::string>> held;
  held.reserve(12);
  for (int i = 0; i < 12; ++i)
    held.push_back(boost::asio::co_spawn(runner.executor(), exchange_text(runner.state(), silent.base() + "/silent"),
                                         boost::asio::use_future));
  ASSERT_EQ(until_silent(silent, {6, 0}), std::make_pair(std::int64_t{6}, std::int64_t{0}));

  EXPECT_EQ(exchange_all(runner, std::vector<std::string>(10, good.base() + "/bytes/3")),
            std::vector<std::string>(10, std::string("\x00\x01\x02", 3)));
  EXPECT_EQ(silent_connections(silent), std::make_pair(std::int64_t{6}, std::int64_t{0}));

  // The page that started them goes: the six connections close, and the six still waiting for
  // their turn never connect.
  runner.state().page_replaced("");
  for (auto& outcome : held) {
    ASSERT_TRUE(settles(outcome));
    EXPECT_EQ(outcome.get(), "failed: Request canceled");
  }
  EXPECT_EQ(until_silent(silent, {0, 6}), std::make_pair(std::int64_t{0}, std::int64_t{6}));
}

TEST(TransferQueue, CancelBodyEndsARequestWaitingForItsTurnOrItsHead) {
  auto peer = test::start_http_peer();
  HttpOptions options;
  options.max_connections_per_origin = 1;
  CommandRunner runner(options);
  const auto silent = peer.base() + "/silent";
  const auto heading = fetch(runner.state(), CommandRunner::args("GET", silent));
  const auto queued = fetch(runner.state(), CommandRunner::args("GET", silent));
  auto heading_send = send_in_background(runner, heading);
  ASSERT_EQ(until_silent(peer, {1, 0}), std::make_pair(std::int64_t{1}, std::int64_t{0}));
  auto queued_send = send_in_background(runner, queued);
  // Until the send has taken its request up and waits for its turn (a cancel before that
  // forgets the request, and the send finds no such id).
  const auto life = runner.state().life(queued);
  ASSERT_TRUE(life);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!life->has_transfer() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(life->has_transfer());

  fetch_cancel_body(runner.state(), queued);
  ASSERT_TRUE(settles(queued_send));
  EXPECT_EQ(queued_send.get(), "failed: Request canceled");
  fetch_cancel_body(runner.state(), heading);
  ASSERT_TRUE(settles(heading_send));
  EXPECT_EQ(heading_send.get(), "failed: Request canceled");
  // The waiting one never connected; the origin's one turn is free again.
  EXPECT_EQ(until_silent(peer, {0, 1}), std::make_pair(std::int64_t{0}, std::int64_t{1}));
  EXPECT_EQ(runner.get(peer.base() + "/bytes/2").body, (std::vector<std::uint8_t>{0, 1}));
  for (const auto rid : {heading, queued})
    EXPECT_EQ(test::error_of([&] { fetch_cancel_body(runner.state(), rid); }),
              "invalid request id: " + std::to_string(rid));
}

TEST(TransferQueue, AReplacedPageLosesEveryRequestItMadeAndOnlyThose) {
  auto peer = test::start_http_peer();
  CommandRunner runner;
  HttpState& state = runner.state();
  const PageRef old_page = state.current_page("main");
  const auto in_head = fetch(state, CommandRunner::args("GET", peer.base() + "/silent"), old_page);
  const auto prepared = fetch(state, CommandRunner::args("GET", peer.base() + "/bytes/1"), old_page);
  const auto answered = fetch(state, CommandRunner::args("GET", peer.base() + "/silent-body"), old_page);
  const auto elsewhere = fetch(state, CommandRunner::args("GET", peer.base() + "/silent"), state.current_page("other"));
  auto in_head_send = send_in_background(runner, in_head);
  EXPECT_EQ(runner.send(answered).status, 200);
  auto elsewhere_send = send_in_background(runner, elsewhere);
  ASSERT_EQ(until_silent(peer, {3, 0}), std::make_pair(std::int64_t{3}, std::int64_t{0}));

  state.page_replaced("main");
  ASSERT_TRUE(settles(in_head_send));
  EXPECT_EQ(in_head_send.get(), "failed: Request canceled");
  EXPECT_EQ(until_silent(peer, {1, 2}), std::make_pair(std::int64_t{1}, std::int64_t{2}));
  EXPECT_EQ(test::error_of([&] { runner.send(prepared); }), "invalid request id: " + std::to_string(prepared));
  EXPECT_EQ(test::error_of([&] { runner.read_body(answered); }), "invalid request id: " + std::to_string(answered));
  // A call the old page made before it went, run only now, gets nothing; the new page's works.
  EXPECT_EQ(test::error_of([&] { fetch(state, CommandRunner::args("GET", "data:,x"), old_page); }), "Request canceled");
  const auto fresh = fetch(state, CommandRunner::args("GET", "data:,x"), state.current_page("main"));
  runner.send(fresh);
  EXPECT_EQ(runner.read_body(fresh), (std::vector<std::uint8_t>{'x'}));

  EXPECT_EQ(elsewhere_send.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  state.page_replaced("other");
  ASSERT_TRUE(settles(elsewhere_send));
  EXPECT_EQ(elsewhere_send.get(), "failed: Request canceled");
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
