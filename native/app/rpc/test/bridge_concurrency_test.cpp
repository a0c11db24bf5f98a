// Starts, stops, reloads and closes racing on a multi-threaded runtime while streams send
// from their own tasks: nothing deadlocks, every stream is stopped, nothing is sent after.
#include "kestrolune/rpc/bridge_core.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kestrolune::rpc {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Each subscription sends from a task of its own until it is stopped.
struct Streams {
  std::atomic<int> running{0};

  static void pump(const std::shared_ptr<Streams>& self, const SubscriptionSink<int>& sink,
                   const std::shared_ptr<std::atomic<bool>>& stop, int n) {
    if (stop->load()) {
      --self->running;
      return;
    }
    sink.next(n);
    asio::post(sink.executor(), [self, sink, stop, n] { pump(self, sink, stop, n + 1); });
  }
};

TEST(BridgeConcurrencyTest, RacingResetsStopEverythingWithoutDeadlock) {
  asio::thread_pool pool(4);
  auto streams = std::make_shared<Streams>();
  RouterBuilder root;
  root.subscription<std::nullptr_t, int>(
      "stream", [streams](const ContextPtr&, std::nullptr_t, const SubscriptionSink<int>& sink) {
        auto stop = std::make_shared<std::atomic<bool>>(false);
        ++streams->running;
        asio::post(sink.executor(), [streams, sink, stop] { Streams::pump(streams, sink, stop, 0); });
        return StopSubscription([stop] { *stop = true; });
      });
  std::atomic<long> replies{0};
  auto core = BridgeCore::create(
      std::make_shared<const Router>(root.build()), [](const std::string&) { return ContextPtr{}; },
      pool.get_executor(), [&](const std::string&, const boost::json::value&) { ++replies; });

  const auto start = [&](const std::string& window, int id) {
    core->handle_message(window, std::string_view(R"({"method":"subscription","params":{"path":"stream","input":[)" +
                                                  std::to_string(id) + ",null]}}"));
  };
  core->page_loaded("main");
  core->page_loaded("side");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (int round = 0; round < 200; ++round) {
    for (int id = 0; id < 5; ++id) start(round % 2 ? "main" : "side", round * 10 + id);
    core->handle_message("main", std::string_view(R"({"method":"subscriptionStop","params":{"input":)" +
                                                  std::to_string(round * 10 - 9) + "}}"));
    if (round % 3 == 0) core->page_loaded("main");
    if (round % 50 == 49) {
      core->window_closing("side");
      core->page_loaded("side");
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bridge is stuck";
    std::this_thread::sleep_for(200us);  // let some streams get going between resets
  }
  core->page_loaded("main");
  core->window_closing("side");

  // Every stream notices its stop; after that the bridge stays silent.
  while (streams->running.load() > 0 && std::chrono::steady_clock::now() < deadline + 5s)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(streams->running.load(), 0);
  const long settled = replies.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(replies.load(), settled);
  EXPECT_GT(settled, 0);
  pool.join();
}

}  // namespace
}  // namespace kestrolune::rpc
