/*
 * Exercises ClientBudget, a shared byte limit that readers draw leases from. Each Reader is bound
 * to one budget and an executor. try_take either grants at once or refuses, while async_take waits
 * its turn in a queue. The tests check four things: first-come order, so a small take never jumps
 * ahead of a waiting larger one; that closing a reader ends its wait with an empty result and lets
 * the readers behind it go; that a take larger than the limit is granted once nothing is held; and
 * that under many threads the held total never exceeds the limit. Leases give their bytes back
 * when destroyed or shrunk, and that is what wakes waiters.
 */
#include "kestrolune/servers/client_budget.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <random>
#include <vector>

namespace kestrolune::servers {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using Reader = ClientBudget::Reader;
using Take = std::future<std::optional<BudgetLease>>;

// system_executor runs the completion handlers itself, so the futures below become ready without
// any io_context being run.
const asio::any_io_executor executor = asio::system_executor();

// A future still pending after 50 ms is how these tests see that a reader is queued.
bool waits(Take& take) { return take.wait_for(50ms) == std::future_status::timeout; }

// Waits up to 2 s and returns the leased byte count, or 0 on timeout or an empty result. The lease
// is destroyed on return, so its bytes go back to the budget at once.
std::size_t granted(Take& take) {
  if (take.wait_for(2s) != std::future_status::ready) return 0;
  auto lease = take.get();
  return lease ? lease->bytes() : 0;
}

TEST(ClientBudget, WaitingReadersAreServedInOrderAndNoneOvertakesTheFirst) {
  auto budget = ClientBudget::create(100);
  Reader a(budget, executor), b(budget, executor), c(budget, executor);
  // a holds 60 of 100, leaving 40 free: too few for b's 50 but enough for c's 10.
  auto held = a.try_take(60);
  ASSERT_TRUE(held);

  auto big = b.async_take(50, asio::use_future);
  EXPECT_TRUE(waits(big));
  EXPECT_FALSE(c.try_take(10)) << "10 would fit, but a reader waits before it";
  auto small = c.async_take(10, asio::use_future);
  EXPECT_TRUE(waits(small));

  // At 55 held, 45 are free, which is still short of b's 50, and c stays queued behind b.
  held->shrink_to(55);
  EXPECT_TRUE(waits(big)) << "55 + 50 still do not fit";
  EXPECT_TRUE(waits(small));
  // At 40 held, 60 are free: b's 50 is granted, then c's 10 fits in the remaining 10.
  held->shrink_to(40);
  EXPECT_EQ(granted(big), 50u);
  EXPECT_EQ(granted(small), 10u);
  EXPECT_EQ(budget->held(), 40u) << "the granted leases went with the futures";
  held.reset();
  EXPECT_EQ(budget->held(), 0u);
}

TEST(ClientBudget, ClosingAWaitingReaderEndsItsWaitAndLetsTheNextOnesGo) {
  auto budget = ClientBudget::create(100);
  Reader a(budget, executor), b(budget, executor), c(budget, executor), d(budget, executor);
  auto held = a.try_take(60);
  auto first = b.async_take(50, asio::use_future);
  auto middle = c.async_take(30, asio::use_future);
  auto last = d.async_take(10, asio::use_future);

  // c waits in the middle of the queue. Closing it ends only its own wait; d still waits because
  // b, ahead of it, wants 50 and only 40 are free.
  c.close();
  ASSERT_EQ(middle.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(middle.get()) << "a closed reader's wait ends with nothing";
  EXPECT_TRUE(waits(last)) << "still behind the first";
  // With b closed too, d is at the front and its 10 fits in the 40 free bytes, so this close must
  // also wake d.
  b.close();
  ASSERT_EQ(first.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(first.get());
  EXPECT_EQ(granted(last), 10u) << "the reader behind it fits now and must not be left waiting";

  EXPECT_FALSE(b.try_take(1));
  auto later = b.async_take(1, asio::use_future);
  ASSERT_EQ(later.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(later.get()) << "nor does a closed reader take anything later";
  // Only a's 60 remain: the closed readers hold nothing and d's lease went with its future.
  EXPECT_EQ(budget->held(), 60u);
}

TEST(ClientBudget, ATakeLargerThanTheWholeBudgetWaitsUntilNothingIsHeld) {
  auto budget = ClientBudget::create(100);
  Reader a(budget, executor), b(budget, executor), c(budget, executor);
  auto held = a.try_take(1);
  // 150 can never be free within a limit of 100, so the take is granted once held drops to zero.
  // While it is held, even a 1-byte take is refused.
  auto huge = b.async_take(150, asio::use_future);
  EXPECT_TRUE(waits(huge));
  held.reset();
  ASSERT_EQ(huge.wait_for(2s), std::future_status::ready);
  auto lease = huge.get();
  ASSERT_TRUE(lease);
  EXPECT_FALSE(c.try_take(1)) << "nothing more while it is held";
  lease.reset();
  EXPECT_TRUE(c.try_take(100));
}

// Readers on several threads that take, hold and give back, some of them closed while they
// wait: every take ends, the budget is never exceeded and everything is given back.
TEST(ClientBudget, ManyReadersOnManyThreadsAllGetTheirTurns) {
  constexpr std::size_t limit = 1000;
  constexpr int readers = 24;
  constexpr int rounds = 300;
  auto budget = ClientBudget::create(limit);
  asio::thread_pool pool(4);
  // in_use sums the bytes of leases the coroutines hold right now, and most records its peak.
  // finished counts coroutines that left their loop, either after all rounds or on an empty
  // result.
  std::atomic<std::size_t> in_use{0};
  std::atomic<std::size_t> most{0};
  std::atomic<int> finished{0};
  std::vector<std::unique_ptr<Reader>> all;
  all.reserve(readers);
  for (int r = 0; r < readers; ++r) all.push_back(std::make_unique<Reader>(budget, pool.get_executor()));

  for (int r = 0; r < readers; ++r) {
    auto run = [&, r]() -> asio::awaitable<void> {
      // Seeded by the reader index, so each reader's sizes repeat from run to run. Sizes up to a
      // third of the limit let at least three leases fit together.
      std::mt19937 pick(static_cast<unsigned>(r));
      std::uniform_int_distribution<std::size_t> size(1, limit / 3);
      for (int round = 0; round < rounds; ++round) {
        auto lease = co_await all[r]->async_take(size(pick), asio::use_awaitable);
        // An empty result means the reader was closed, so the coroutine stops taking.
        if (!lease) break;
        // The bytes are added while the lease is alive and subtracted before it is destroyed, so
        // in_use never exceeds what is really held. The compare-exchange loop raises most only
        // while now is larger, retrying when another thread changed it.
        const auto now = in_use += lease->bytes();
        std::size_t seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        in_use -= lease->bytes();
      }
      ++finished;
    };
    asio::co_spawn(pool, run, asio::detached);
  }
  // A few readers end while they may be waiting, as when their server stops.
  for (int r = 0; r < readers; r += 6) all[r]->close();

  // Polls against a deadline instead of joining first, because a reader left waiting forever would
  // make pool.join() hang.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (finished.load() < readers && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished.load(), readers) << "a reader was left waiting";
  pool.join();
  EXPECT_LE(most.load(), limit);
  EXPECT_EQ(budget->held(), 0u);
}

}  // namespace
}  // namespace kestrolune::servers
