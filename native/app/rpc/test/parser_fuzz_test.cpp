// Random and mutated payloads: the bridge must neither crash nor hang, and must stay
// silent about anything it cannot read whole.
#include "bridge_harness.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kestrolune::rpc {
namespace {

namespace json = boost::json;

Router fuzz_router() {
  RouterBuilder root;
  root.query<json::value>("echo", [](const ContextPtr&, json::value v) { return v; });
  root.mutation<std::uint16_t>("port", [](const ContextPtr&, std::uint16_t p) { return p; });
  root.subscription<json::value, int>("quiet",
                                      [](const ContextPtr&, const json::value&, const SubscriptionSink<int>& sink) {
                                        sink.end();
                                        return StopSubscription{};
                                      });
  return root.build();
}

const std::vector<std::string> seeds = {
    R"({"id":1,"method":"query","params":{"path":"echo","input":{"a":[1,2,"x"]}}})",
    R"({"jsonrpc":"2.0","id":"abc","method":"mutation","params":{"path":"port","input":8080}})",
    R"({"id":2,"method":"subscription","params":{"path":"quiet","input":["s1",null]}})",
    R"({"method":"subscriptionStop","params":{"input":"s1"}})",
    R"([{"id":1,"method":"query","params":{"path":"echo"}},{"id":2,"method":"query","params":{"path":"x"}}])",
    R"("{\"id\":3,\"method\":\"query\",\"params\":{\"path\":\"echo\",\"input\":\"\\u00e9\"}}")",
};

const std::string alphabet = "{}[]\":,\\ 0123456789-+.eEtrufalsn\x01\x7f\xc3\xa9\xff";

std::string mutate(std::string text, std::mt19937& rng) {
  std::uniform_int_distribution<int> edits(1, 4);
  for (int n = edits(rng); n > 0; --n) {
    std::uniform_int_distribution<std::size_t> pos(0, text.empty() ? 0 : text.size() - 1);
    const char c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
      case 0:
        if (!text.empty()) text[pos(rng)] = c;
        break;
      case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(text.empty() ? 0 : pos(rng)), c); break;
      case 2:
        if (!text.empty()) text.erase(pos(rng), 1);
        break;
      case 3: text.resize(text.empty() ? 0 : pos(rng)); break;
      case 4: {
        const std::string& other = seeds[std::uniform_int_distribution<std::size_t>(0, seeds.size() - 1)(rng)];
        text.insert(text.empty() ? 0 : pos(rng), other.substr(0, other.size() / 2));
        break;
      }
    }
  }
  return text;
}

std::string random_text(std::mt19937& rng) {
  std::string text(std::uniform_int_distribution<std::size_t>(0, 64)(rng), ' ');
  for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
  return text;
}

TEST(ParserFuzzTest, HundredThousandPayloads) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  testing::BridgeHarness bridge(fuzz_router());
  int readable = 0;
  for (int i = 0; i < 100'000; ++i) {
    const std::string payload =
        i % 4 == 0 ? random_text(rng) : mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
    const auto requests = read_message(std::string_view(payload));
    const auto replies = bridge.send(payload);
    if (!requests) {
      ASSERT_TRUE(replies.empty()) << "a reply to unreadable input: " << payload;
    } else {
      ++readable;
      ASSERT_LE(replies.size(), requests->size()) << payload;
      for (const auto& reply : replies) ASSERT_NO_THROW(json::parse(reply)) << reply;
    }
    if (i % 1000 == 0) bridge.core().page_loaded("main");  // drop the subscriptions collected so far
  }
  EXPECT_GT(readable, 1000) << "the mutations should leave some payloads readable";
}

}  // namespace
}  // namespace kestrolune::rpc
