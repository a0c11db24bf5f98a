/*
 * Tests a bounded queue whose pushes and pops can wait. try_push and try_pop return at once.
 * async_push waits for room, and waiting pushes get that room in the order they arrived. async_pop
 * waits for an item. close refuses waiting and later pushes but leaves queued items to be popped,
 * and a pop on an empty closed queue yields nullopt. Each test runs the queue's completions on a
 * two-thread pool and blocks the test thread on futures.
 */
#include "kestrolune/servers/async_queue.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>

namespace kestrolune::servers {
namespace {

using namespace std::chrono_literals;

// Blocks the test thread until an item or the close arrives; an empty optional means the queue
// closed with nothing left.
template <class T>
std::optional<T> pop(AsyncQueue<T>& q) {
  return q.async_pop(asio::use_future).get();
}

TEST(AsyncQueue, WaitingPushesKeepTheirOrderAndAreRefusedOnClose) {
  asio::thread_pool pool(2);
  AsyncQueue<int> q(pool.get_executor(), 2);
  EXPECT_TRUE(q.try_push(1));
  EXPECT_TRUE(q.try_push(2));
  EXPECT_FALSE(q.try_push(3)) << "full";

  auto third = q.async_push(3, asio::use_future);
  auto fourth = q.async_push(4, asio::use_future);
  // Room is 2 and both places hold 1 and 2, so the push of 3 waits; the 50 ms timeout only shows
  // it has not completed yet.
  EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout);

  EXPECT_EQ(pop(q), 1);
  EXPECT_TRUE(third.get());
  // Popping 1 frees one place, which goes to the waiting 3, so the queue is full again with 2 and
  // 3 and a fresh try_push of 5 is refused.
  EXPECT_FALSE(q.try_push(5)) << "room went to the push that waited first";

  q.close();
  EXPECT_FALSE(fourth.get()) << "a push still waiting when the queue closes is refused";
  EXPECT_FALSE(q.async_push(6, asio::use_future).get());

  // Traced: 4 and 6 were refused and 5 never got in, so the queue yields 2, then 3, then nullopt,
  // which ends the loop.
  std::vector<int> drained;
  while (auto v = pop(q)) drained.push_back(*v);
  EXPECT_EQ(drained, (std::vector<int>{2, 3})) << "what was queued is still delivered";
}

TEST(AsyncQueue, PendingPopGetsTheNextPushOrEndsOnClose) {
  asio::thread_pool pool(2);
  AsyncQueue<std::string> q(pool.get_executor(), 1);
  auto first = q.async_pop(asio::use_future);
  EXPECT_EQ(first.wait_for(30ms), std::future_status::timeout);
  EXPECT_TRUE(q.try_push("a"));
  EXPECT_EQ(first.get(), "a");
  auto second = q.async_pop(asio::use_future);
  q.close();
  EXPECT_EQ(second.get(), std::nullopt);
}

TEST(AsyncQueue, TryPopTakesWhatIsQueuedWithoutWaitingAndLetsAWaitingPushIn) {
  asio::thread_pool pool(2);
  AsyncQueue<std::string> q(pool.get_executor(), 1);
  EXPECT_EQ(q.try_pop(), std::nullopt) << "nothing queued: no wait, no item";
  EXPECT_TRUE(q.try_push("a"));
  std::string refused = "b";
  EXPECT_FALSE(q.try_push(std::move(refused)));
  EXPECT_EQ(refused, "b") << "a refused value is left to its caller";  // NOLINT(bugprone-use-after-move): under test
  auto waiting = q.async_push("c", asio::use_future);
  EXPECT_EQ(q.try_pop(), "a");
  EXPECT_TRUE(waiting.get()) << "the freed room goes to the push that waited";
  EXPECT_EQ(q.try_pop(), "c");
  q.close();
  EXPECT_EQ(q.try_pop(), std::nullopt);
}

}  // namespace
}  // namespace kestrolune::servers
