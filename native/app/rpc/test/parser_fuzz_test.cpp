// Random and mutated payloads: the bridge must neither crash nor hang, and must stay
// silent about anything it cannot read whole. Whole messages as the page's transport posts
// them go through the shell's reader first, deeply nested ones included.
#include "bridge_harness.hpp"
#include "invoke_message.hpp"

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

// Text nesting `levels` arrays or objects, sometimes left open.
std::string deep_text(std::size_t levels, std::mt19937& rng) {
  const bool arrays = rng() % 2 == 0;
  std::string text;
  text.reserve(levels * 5 + 2);
  for (std::size_t i = 0; i < levels; ++i) text += arrays ? "[" : R"({"a":)";
  if (rng() % 4 == 0) return text;
  text += "0";
  text += std::string(levels, arrays ? ']' : '}');
  return text;
}

// The page's emit of the bridge's request event, as the shell's message handler gets it:
// the call's header before or after the payload, which is the request (or any text).
std::string emit_message(const std::string& request, bool header_first) {
  const std::string header = R"("cmd":"kalio","callback":11,"error":12)";
  const std::string payload = R"("payload":{"__kalioModule":"Event","message":{"cmd":"emit","event":")" +
                              std::string(request_event) + R"(","payload":)" + request + "}}";
  return "{" + (header_first ? header + "," + payload : payload + "," + header) + "}";
}

// A request (or garbage) for a whole message: mutated seeds, and requests whose input,
// id or whole text nests up to two million levels, some of them wrapped in a JSON string.
std::string fuzzed_request(int i, std::mt19937& rng) {
  if (i % 50 != 0) return mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
  const std::size_t levels = i % 1000 == 0 ? 2'000'000 : std::uniform_int_distribution<std::size_t>(20, 300'000)(rng);
  std::string deep = deep_text(levels, rng);
  switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0: return R"({"id":1,"method":"query","params":{"path":"echo","input":)" + deep + "}}";
    case 1: return R"({"id":)" + deep + R"(,"method":"query","params":{"path":"echo"}})";
    case 2:
      return json::serialize(json::value(R"({"id":1,"method":"query","params":{"path":"echo","input":)" + deep + "}}"));
    default: return deep;
  }
}

TEST(ParserFuzzTest, WholeRawMessagesThroughTheShellsReader) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  testing::BridgeHarness bridge(fuzz_router());
  int answered_by_the_bridge = 0;
  int refused_by_the_shell = 0;
  for (int i = 0; i < 20'000; ++i) {
    const std::string request = fuzzed_request(i, rng);
    std::string raw = emit_message(request, i % 2 == 0);
    if (i % 7 == 0) raw = mutate(raw, rng);  // the envelope broken too, now and then
    SCOPED_TRACE("message " + std::to_string(i) + ": " + raw.substr(0, 200));

    const auto message = shell::read_invoke_message(raw);
    if (!message) continue;  // nobody to answer
    const auto* args = std::get_if<json::object>(&message->args);
    if (!args) {
      ++refused_by_the_shell;  // answered with the reason; the bridge never sees it
      continue;
    }
    // Where the shell's event module finds the payload it hands to the bridge.
    const auto* inner = args->if_contains("message");
    const auto* payload = inner && inner->is_object() ? inner->as_object().if_contains("payload") : nullptr;
    if (!payload) continue;
    const auto requests = read_message(*payload);
    bridge.core().handle_message("main", *payload);
    const auto replies = bridge.settle();
    if (!requests) {
      ASSERT_TRUE(replies.empty());
    } else {
      ++answered_by_the_bridge;
      ASSERT_LE(replies.size(), requests->size());
      for (const auto& reply : replies) ASSERT_NO_THROW(json::parse(reply)) << reply;
    }
    if (i % 1000 == 0) bridge.core().page_loaded("main");
  }
  EXPECT_GT(answered_by_the_bridge, 100) << "the mutations should leave some requests readable";
  EXPECT_GT(refused_by_the_shell, 50) << "deep messages with their header whole are answered with the reason";
}

TEST(ParserFuzzTest, DeepTextSentStraightToTheBridgeIsDropped) {
  std::mt19937 rng(7);
  testing::BridgeHarness bridge(fuzz_router());
  for (const std::size_t levels : {std::size_t{150'000}, std::size_t{1'000'000}}) {
    const std::string deep = deep_text(levels, rng);
    const std::string request = R"({"id":1,"method":"query","params":{"path":"echo","input":)" + deep + "}}";
    for (const std::string& text : {deep, request, json::serialize(json::value(request))}) {
      EXPECT_TRUE(bridge.send(text).empty()) << levels;
    }
  }
}

}  // namespace
}  // namespace kestrolune::rpc
