// Reading a body part by part, as a page does that takes a reply as it comes: the parts make up
// the body, the server is read only a part ahead, and a cancel closes the connection. The
// commands do not trust their caller's order: one part reader at a time, a cancel settles a
// read that waits, and a whole read after parts takes the rest.
#include "support/exchange.hpp"
#include "support/peer_process.hpp"
#include "transfer.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <thread>

namespace kestrolune::http {
namespace {

using test::CommandRunner;
using test::error_of;

class BodyParts : public ::testing::Test {
 protected:
  test::PeerProcess peer = test::start_http_peer();
  CommandRunner runner;

  std::string url(const std::string& path) const { return peer.base() + path; }

  std::vector<std::uint8_t> part(std::uint32_t rid) { return runner.run(fetch_read_body_part(runner.state(), rid)); }

  // The whole body as the parts bring it; every part but the empty last one holds bytes.
  std::vector<std::vector<std::uint8_t>> all_parts(std::uint32_t rid) {
    std::vector<std::vector<std::uint8_t>> parts;
    for (;;) {
      auto next = part(rid);
      if (next.empty()) return parts;
      parts.push_back(std::move(next));
    }
  }

  boost::json::object endless_state() {
    return boost::json::parse(runner.get(url("/endless-state")).text()).as_object();
  }

  // Polls the peer's record of its endless body until `done` accepts it.
  template <class Done>
  boost::json::object until_endless(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      auto state = endless_state();
      if (done(state) || std::chrono::steady_clock::now() > deadline) return state;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
};

TEST_F(BodyParts, PartsMakeUpTheBodyAndAnEmptyPartEndsIt) {
  constexpr std::size_t size = 3 * 1000 * 1000;
  const std::string target = url("/bytes/" + std::to_string(size));
  const auto whole = runner.get(target).body;
  ASSERT_EQ(whole.size(), size);

  const auto rid = fetch(runner.state(), CommandRunner::args("GET", target));
  runner.send(rid);
  std::vector<std::uint8_t> joined;
  for (const auto& next : all_parts(rid)) {
    EXPECT_LE(next.size(), detail::kPartBytes);
    joined.insert(joined.end(), next.begin(), next.end());
  }
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(error_of([&] { part(rid); }), "invalid request id: " + std::to_string(rid));

  // A short body has often ended on the wire before its first part is asked for; a few rounds
  // meet both orders.
  for (int round = 0; round < 20; ++round) {
    const auto short_body = fetch(runner.state(), CommandRunner::args("GET", url("/bytes/5")));
    runner.send(short_body);
    EXPECT_EQ(all_parts(short_body), (std::vector<std::vector<std::uint8_t>>{{0, 1, 2, 3, 4}})) << round;
  }

  const auto data = fetch(runner.state(), CommandRunner::args("GET", "data:,hello"));
  runner.send(data);
  EXPECT_EQ(all_parts(data), (std::vector<std::vector<std::uint8_t>>{{'h', 'e', 'l', 'l', 'o'}}));
  EXPECT_EQ(error_of([&] { part(data); }), "invalid request id: " + std::to_string(data));
}

TEST_F(BodyParts, ABodyErrorFailsThePartWithTheBodyReadsText) {
  const std::string target = url("/coded/x-unknown");
  const auto rid = fetch(runner.state(), CommandRunner::args("GET", target));
  runner.send(rid);
  const auto text = error_of([&] { all_parts(rid); });
  EXPECT_TRUE(text.starts_with("error decoding response body for url (" + target + "): ")) << text;
  EXPECT_EQ(error_of([&] { part(rid); }), "invalid request id: " + std::to_string(rid));
}

TEST_F(BodyParts, AnEndlessBodyIsReadOnlyAPartAheadAndCancelClosesTheConnection) {
  const auto rid = fetch(runner.state(), CommandRunner::args("GET", url("/endless")));
  runner.send(rid);
  std::size_t taken = 0;
  while (taken < 8 * detail::kPartBytes) taken += part(rid).size();

  // Nobody takes the next part: the server is held back once the part and the sockets' buffers
  // are full.
  const auto held = until_endless([](const auto& state) { return state.at("held").as_bool(); });
  ASSERT_TRUE(held.at("held").as_bool());
  const auto written = static_cast<std::size_t>(held.at("written").to_number<double>());
  EXPECT_LT(written, taken + 16 * detail::kPartBytes) << "taken " << taken;

  fetch_cancel_body(runner.state(), rid);
  const auto closed = until_endless([](const auto& state) { return state.at("closed").as_bool(); });
  EXPECT_TRUE(closed.at("closed").as_bool());
  const std::string gone = "invalid request id: " + std::to_string(rid);
  EXPECT_EQ(error_of([&] { part(rid); }), gone);
  EXPECT_EQ(error_of([&] { fetch_cancel_body(runner.state(), rid); }), gone);
}

// A read run in the background: its bytes as text, or "failed: " and the error text.
template <class Read>
std::future<std::string> read_in_background(CommandRunner& runner, std::uint32_t rid, Read read) {
  auto run = [](HttpState& state, std::uint32_t id, Read r) -> boost::asio::awaitable<std::string> {
    try {
      const auto bytes = co_await r(state, id);
      co_return std::string(bytes.begin(), bytes.end());
    } catch (const FetchError& e) {
      co_return std::string("failed: ") + e.what();
    }
  };
  return boost::asio::co_spawn(runner.executor(), run(runner.state(), rid, read), boost::asio::use_future);
}

TEST_F(BodyParts, OnePartReaderAtATimeAndACancelSettlesAWaitingRead) {
  using Read = boost::asio::awaitable<std::vector<std::uint8_t>> (*)(HttpState&, std::uint32_t);
  const struct {
    const char* name;
    Read read;
    bool takes_the_id;  // a whole read takes the response: the id is gone for everyone else
    bool after_a_part;
  } readers[] = {{"part", &fetch_read_body_part, false, true},
                 {"whole after a part", &fetch_read_body, true, true},
                 {"whole", &fetch_read_body, true, false}};
  for (const auto& waiting : readers) {
    // The body's first bytes come, the rest never does.
    const auto rid = fetch(runner.state(), CommandRunner::args("GET", url("/silent-body")));
    runner.send(rid);
    if (waiting.after_a_part) {
      EXPECT_EQ(part(rid), (std::vector<std::uint8_t>{'a', 'b', 'c'})) << waiting.name;
    }
    auto first = read_in_background(runner, rid, waiting.read);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << waiting.name;

    // Any other read while one waits is refused at once, and the waiting one goes on.
    const std::string refusal = waiting.takes_the_id
                                    ? "invalid request id: " + std::to_string(rid)
                                    : "a part of the body of request " + std::to_string(rid) + " is already being read";
    for (const auto& other : readers)
      EXPECT_EQ(error_of([&] { runner.run(other.read(runner.state(), rid)); }), refusal)
          << waiting.name << " then " << other.name;
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << waiting.name;

    fetch_cancel_body(runner.state(), rid);
    ASSERT_EQ(first.wait_for(std::chrono::seconds(5)), std::future_status::ready) << waiting.name;
    EXPECT_EQ(first.get(), "failed: Request canceled") << waiting.name;
    EXPECT_EQ(error_of([&] { part(rid); }), "invalid request id: " + std::to_string(rid)) << waiting.name;
  }
}

TEST_F(BodyParts, AWholeReadAfterPartsTakesTheRest) {
  constexpr std::size_t size = 3 * 1000 * 1000;
  const std::string target = url("/bytes/" + std::to_string(size));
  const auto whole = runner.get(target).body;

  const auto rid = fetch(runner.state(), CommandRunner::args("GET", target));
  runner.send(rid);
  auto joined = part(rid);
  ASSERT_FALSE(joined.empty());
  const auto rest = runner.read_body(rid);
  joined.insert(joined.end(), rest.begin(), rest.end());
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(error_of([&] { part(rid); }), "invalid request id: " + std::to_string(rid));
}

}  // namespace
}  // namespace kestrolune::http
