// Whole bodies read at once share one budget: what each buffer holds, its growth included, is
// counted, a read that would pass the budget fails with a size text, and its room comes back.
#include "body_buffer.hpp"
#include "support/exchange.hpp"
#include "support/peer_process.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>
#include <limits>

namespace kestrolune::http {
namespace {

using detail::BodyBudget;
using detail::BodyBuffer;
using Append = BodyBuffer::Append;

TEST(BodyBudget, BuffersHoldTheirGrowthWithinTheBudgetAndGiveItBack) {
  BodyBudget budget(100);
  BodyBuffer first(budget, 64);
  BodyBuffer second(budget, 64);
  const std::vector<std::uint8_t> bytes(70, 7);
  const struct {
    BodyBuffer* buffer;
    std::size_t length;
    Append outcome;
    std::size_t held;  // by both, afterwards
  } steps[] = {
      {&first, 40, Append::taken, 64},         // the first block: as much as the buffer may hold
      {&second, 40, Append::over_budget, 64},  // 64 + 40 would pass 100; nothing is taken
      {&second, 36, Append::taken, 100},       // only what is needed, at the budget's edge
      {&first, 30, Append::too_large, 100},    // past the buffer's own limit
      {&first, 24, Append::taken, 100},        // within the block it holds
  };
  for (const auto& step : steps) {
    EXPECT_EQ(step.buffer->append(bytes.data(), step.length), step.outcome) << step.length;
    EXPECT_EQ(budget.held(), step.held) << step.length;
  }
  EXPECT_EQ(first.take(), std::vector<std::uint8_t>(64, 7));
  EXPECT_EQ(budget.held(), 36U);
  second.clear();
  EXPECT_EQ(budget.held(), 0U);
}

// A block the system cannot give (here one longer than a vector may be) is refused like one
// over the budget: nothing is thrown into curl's callback and the room taken for it comes back.
TEST(BodyBudget, ABlockThatCannotBeHadIsRefusedAndItsRoomGivenBack) {
  constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();
  BodyBudget budget(unlimited);
  BodyBuffer buffer(budget, unlimited);
  EXPECT_NO_THROW(buffer.reserve(unlimited - 1));
  EXPECT_EQ(budget.held(), 0U);
  const std::vector<std::uint8_t> bytes(10, 7);
  EXPECT_EQ(buffer.append(bytes.data(), bytes.size()), Append::taken) << "it goes on with blocks it can have";
  buffer.clear();
  EXPECT_EQ(budget.held(), 0U);
}

TEST(BodyBudget, EndlessBodiesReadTogetherFailWithTheSizeTextAndGiveTheirRoomBack) {
  auto peer = test::start_http_peer();
  HttpOptions options;
  options.body_budget_bytes = 8 * 1024 * 1024;
  test::CommandRunner runner(options);
  const std::string endless = peer.base() + "/endless";
  auto read_whole = [](HttpState& state, std::string url) -> boost::asio::awaitable<std::string> {
    try {
      const auto rid = fetch(state, test::CommandRunner::args("GET", url));
      co_await fetch_send(state, rid);
      co_return std::to_string((co_await fetch_read_body(state, rid)).size()) + " bytes";
    } catch (const FetchError& e) {
      co_return e.what();
    }
  };
  std::vector<std::future<std::string>> reads;
  reads.reserve(3);
  for (int i = 0; i < 3; ++i)
    reads.push_back(
        boost::asio::co_spawn(runner.executor(), read_whole(runner.state(), endless), boost::asio::use_future));
  for (auto& read : reads)
    EXPECT_EQ(read.get(), "request or response body error for url (" + endless +
                              "): the bodies being read at once would hold more than 8388608 bytes");
  EXPECT_EQ(runner.state().body_budget()->held(), 0U);

  EXPECT_EQ(runner.run(read_whole(runner.state(), peer.base() + "/bytes/6000000")), "6000000 bytes");
  EXPECT_EQ(runner.state().body_budget()->held(), 0U);
}

}  // namespace
}  // namespace kestrolune::http
