/*
 * Drives the bridge core through BridgeHarness against a router of the real file-system procedures
 * plus a few test ones, and compares the exact reply text each payload produces. A shared Scripted
 * object captures the sink handed to each "scripted" subscription, the names whose stop callback
 * ran and the strings the "store" mutation saved, so tests can push items by hand and tell a stop
 * from an end. Each test gets a fresh Scripted and a harness whose "main" window is already
 * loaded; send queues a payload and runs the io_context until idle, so every reply it caused comes
 * back in one vector. The error, response and event helpers build expected replies as strings, so
 * field order must match too.
 */
#include "bridge_harness.hpp"
#include "kestrolune/fs/procedures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace kestrolune::rpc {
namespace {

using testing::BridgeHarness;
namespace json = boost::json;

// A subscription the test drives by hand: its sink is kept under its input.
struct Scripted {
  // Guards the three containers below, which the registered handler and stop callbacks write while
  // the bridge runs.
  std::mutex mutex;
  // Keyed by the subscription's input string; a second start with the same input replaces the
  // earlier sink through insert_or_assign.
  std::map<std::string, SubscriptionSink<json::value>> sinks;
  // Inputs whose StopSubscription callback ran, in call order; an ended stream that is later
  // stopped never appears here.
  std::vector<std::string> stopped;
  // Strings the "store" mutation received, so a test can prove a refused request ran nothing.
  std::vector<std::string> stored;

  // Returns a copy of the sink taken under the lock; at() throws std::out_of_range when no start
  // with that name reached the handler, which fails the test.
  SubscriptionSink<json::value> sink(const std::string& name) {
    std::lock_guard lock(mutex);
    return sinks.at(name);
  }
};

// A result type whose JSON conversion always throws, used to reach the bad-result error path.
struct Unwritable {};
void tag_invoke(json::value_from_tag, json::value&, const Unwritable&) { throw std::runtime_error("no"); }

}  // namespace
// Specialized outside the anonymous namespace because an explicit specialization belongs to the
// primary template's namespace; it describes the result as never.
template <>
struct TypeScriptType<Unwritable> {
  static std::string describe(TypeCollector&) { return "never"; }
};
namespace {

// Builds the router each fixture uses: the real fs procedures, plus echo, which returns its input;
// unwritable, whose result cannot be converted; store, which records a string and answers null;
// and scripted, a subscription the test feeds by hand.
Router make_router(const std::shared_ptr<Scripted>& scripted) {
  RouterBuilder root;
  fs::register_procedures(root);
  root.query<json::value>("echo", [](const ContextPtr&, json::value v) { return v; });
  root.query<std::nullptr_t>("unwritable", [](const ContextPtr&, std::nullptr_t) { return Unwritable{}; });
  // The lambda returns nothing, and the payload table expects such a mutation to be answered with
  // null data.
  root.mutation<std::string>("store", [scripted](const ContextPtr&, std::string s) {
    std::lock_guard lock(scripted->mutex);
    scripted->stored.push_back(std::move(s));
  });
  // The handler only parks the sink and returns; items reach the page later, when a test calls
  // next, end or error on the stored sink.
  root.subscription<std::string, json::value>(
      "scripted", [scripted](const ContextPtr&, const std::string& name, SubscriptionSink<json::value> sink) {
        std::lock_guard lock(scripted->mutex);
        scripted->sinks.insert_or_assign(name, sink);
        // Captures scripted by shared_ptr, so the record outlives the fixture for as long as the
        // bridge holds this callback.
        return StopSubscription([scripted, name] {
          std::lock_guard lock(scripted->mutex);
          scripted->stopped.push_back(name);
        });
      });
  return root.build();
}

// The id is spliced in as raw JSON, so callers pass "1", "null" or a quoted "\"s\"". For example,
// error("1", 404, m) gives
// {"jsonrpc":"2.0","id":1,"result":{"type":"error","data":{"code":404,"message":m,"data":null}}}.
std::string error(const char* id, int code, const char* message) {
  return std::string(R"({"jsonrpc":"2.0","id":)") + id + R"(,"result":{"type":"error","data":{"code":)" +
         std::to_string(code) + R"(,"message":")" + message + R"(","data":null}}})";
}
std::string response(const char* id, const char* data) {
  return std::string(R"({"jsonrpc":"2.0","id":)") + id + R"(,"result":{"type":"response","data":)" + data + "}}";
}
std::string event(const char* id, const char* data) {
  return std::string(R"({"jsonrpc":"2.0","id":)") + id + R"(,"result":{"type":"event","data":)" + data + "}}";
}

class BridgeCoreTest : public ::testing::Test {
 protected:
  // Declared before bridge on purpose: members initialize in declaration order, and make_router
  // captures scripted.
  std::shared_ptr<Scripted> scripted = std::make_shared<Scripted>();
  BridgeHarness bridge{make_router(scripted)};

  // The envelope id "r" is unrelated to the subscription id, which is the first element of input;
  // errors about the subscription carry the subscription id, as in error("7", ...).
  std::vector<std::string> subscribe(const char* id, const char* name) {
    return bridge.send(std::string(R"({"id":"r","method":"subscription","params":{"path":"scripted","input":[)") + id +
                       R"(,")" + name + R"("]}})");
  }
  std::vector<std::string> stop(const char* id) {
    return bridge.send(std::string(R"({"id":"r","method":"subscriptionStop","params":{"input":)") + id + "}}");
  }
};

// An empty replies vector means the bridge must stay silent about the payload.
struct PayloadCase {
  const char* name;
  std::string payload;
  std::vector<std::string> replies;
};

TEST_F(BridgeCoreTest, PayloadTable) {
  const std::string not_found = error("1", 404, messages::not_found);
  // Anything unreadable silences the whole payload. That covers a batch with one bad element, text
  // that is not JSON, an unknown method and an id of 4294967296. A JSON string holding a request
  // is read as that request. A subscription reply uses the subscription id, not the envelope id.
  // The old form with no id is refused with a null id.
  const PayloadCase cases[] = {
      {"query",
       R"({"id":1,"method":"query","params":{"path":"echo","input":{"a":[1]}}})",
       {response("1", R"({"a":[1]})")}},
      {"version 2.0 runs",
       R"({"jsonrpc":"2.0","id":1,"method":"query","params":{"path":"echo","input":2}})",
       {response("1", "2")}},
      {"other version",
       R"({"jsonrpc":"1.0","id":1,"method":"query","params":{"path":"echo","input":2}})",
       {error("1", 400, messages::invalid_version)}},
      {"no id", R"({"method":"query","params":{"path":"echo","input":2}})", {response("null", "2")}},
      {"string id", R"({"id":"x","method":"query","params":{"path":"echo"}})", {response(R"("x")", "null")}},
      {"largest id",
       R"({"id":4294967295,"method":"query","params":{"path":"echo"}})",
       {response("4294967295", "null")}},
      {"text payload",
       R"("{\"id\":1,\"method\":\"query\",\"params\":{\"path\":\"echo\",\"input\":3}}")",
       {response("1", "3")}},
      {"batch",
       R"([{"id":1,"method":"query","params":{"path":"echo","input":1}},)"
       R"({"id":2,"method":"query","params":{"path":"echo","input":2}}])",
       {response("1", "1"), response("2", "2")}},
      {"batch with a bad element",
       R"([{"id":1,"method":"query","params":{"path":"echo","input":1}},{"id":2,"method":"query"}])",
       {}},
      {"not json", "{\"id\":1,", {}},
      {"unknown method", R"({"id":1,"method":"call","params":{"path":"echo"}})", {}},
      {"id too large", R"({"id":4294967296,"method":"query","params":{"path":"echo"}})", {}},
      {"unknown key", R"({"id":1,"method":"query","params":{"path":"nothing.here"}})", {not_found}},
      {"mutation key as query", R"({"id":1,"method":"query","params":{"path":"store","input":"a"}})", {not_found}},
      {"fs.list as mutation", R"({"id":1,"method":"mutation","params":{"path":"fs.list","input":"/"}})", {not_found}},
      {"fs.list with a number",
       R"({"id":1,"method":"query","params":{"path":"fs.list","input":5}})",
       {error("1", 400, messages::bad_input)}},
      {"fs.list without input",
       R"({"id":1,"method":"query","params":{"path":"fs.list"}})",
       {error("1", 400, messages::bad_input)}},
      {"unwritable result",
       R"({"id":1,"method":"query","params":{"path":"unwritable","input":null}})",
       {error("1", 500, messages::bad_result)}},
      {"mutation", R"({"id":1,"method":"mutation","params":{"path":"store","input":"x"}})", {response("1", "null")}},
      {"null subscription id",
       R"({"id":1,"method":"subscription","params":{"path":"scripted","input":[null,"a"]}})",
       {error("null", 400, messages::null_subscription_id)}},
      {"null subscription id, old form",
       R"({"method":"subscription","params":{"path":"scripted","input":"a"}})",
       {error("null", 400, messages::null_subscription_id)}},
      {"unknown subscription",
       R"({"id":1,"method":"subscription","params":{"path":"echo","input":["s",1]}})",
       {error(R"("s")", 404, messages::not_found)}},
      {"subscription with a wrong input",
       R"({"id":1,"method":"subscription","params":{"path":"scripted","input":["w",5]}})",
       {error(R"("w")", 400, messages::bad_input)}},
      {"stop of an unknown id", R"({"id":1,"method":"subscriptionStop","params":{"input":"none"}})", {}},
      {"started subscription",
       R"({"id":1,"method":"subscription","params":{"path":"scripted","input":["t","t"]}})",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(bridge.send(c.payload), c.replies) << c.name;
}

// A version other than "2.0", including the empty string, is refused before anything runs: nothing
// is stored and no subscription is counted.
TEST_F(BridgeCoreTest, AWrongVersionRunsNothing) {
  EXPECT_EQ(bridge.send(R"({"jsonrpc":"1.0","id":1,"method":"mutation","params":{"path":"store","input":"x"}})"),
            std::vector{error("1", 400, messages::invalid_version)});
  EXPECT_EQ(
      bridge.send(R"({"jsonrpc":"","id":2,"method":"subscription","params":{"path":"scripted","input":["a","a"]}})"),
      std::vector{error("2", 400, messages::invalid_version)});
  EXPECT_TRUE(scripted->stored.empty());
  EXPECT_EQ(bridge.core().subscription_count("main"), 0u);
}

// error() on the sink emits nothing and does not end the stream: the item after it still arrives,
// so two events come back.
TEST_F(BridgeCoreTest, ItemsBecomeEventsAndErrorItemsAreDropped) {
  EXPECT_TRUE(subscribe(R"("s")", "a").empty());
  auto sink = scripted->sink("a");
  sink.next(json::value(1));
  sink.error();
  sink.next(json::parse(R"({"x":"y"})"));
  EXPECT_EQ(bridge.settle(), (std::vector{event(R"("s")", "1"), event(R"("s")", R"({"x":"y"})")}));
}

// The refused second start never reaches the handler, so no "second" sink exists, and the first
// stream keeps delivering.
TEST_F(BridgeCoreTest, ADuplicateIdIsRefusedAndTheFirstKeepsRunning) {
  subscribe("7", "first");
  EXPECT_EQ(subscribe("7", "second"), std::vector{error("7", 400, messages::duplicate_subscription_id)});
  EXPECT_FALSE(scripted->sinks.contains("second"));
  scripted->sink("first").next(json::value("still"));
  EXPECT_EQ(bridge.settle(), std::vector{event("7", R"("still")")});
  // The same id in another window is another subscription.
  bridge.core().page_loaded("other");
  EXPECT_TRUE(
      bridge.send(R"({"method":"subscription","params":{"path":"scripted","input":[7,"other"]}})", "other").empty());
}

// After end(), later items are dropped, but the id stays taken until an explicit stop. That stop
// frees it without running the stop callback.
TEST_F(BridgeCoreTest, AnEndedSubscriptionKeepsItsIdUntilStopped) {
  subscribe(R"("once")", "a");
  scripted->sink("a").next(json::value(1));
  scripted->sink("a").end();
  scripted->sink("a").next(json::value(2));  // after the end: not sent
  EXPECT_EQ(bridge.settle(), std::vector{event(R"("once")", "1")});
  EXPECT_EQ(subscribe(R"("once")", "b"), std::vector{error(R"("once")", 400, messages::duplicate_subscription_id)});

  EXPECT_TRUE(stop(R"("once")").empty());
  EXPECT_TRUE(scripted->stopped.empty()) << "a stream that ended is not stopped again";
  EXPECT_TRUE(subscribe(R"("once")", "b").empty());
  EXPECT_TRUE(scripted->sinks.contains("b"));
}

// A start refused for bad input still occupies its id: the count is 1 until the stop.
TEST_F(BridgeCoreTest, AFailedStartKeepsItsIdUntilStopped) {
  bridge.send(R"({"method":"subscription","params":{"path":"scripted","input":["w",5]}})");
  EXPECT_EQ(bridge.core().subscription_count("main"), 1u);
  stop(R"("w")");
  EXPECT_EQ(bridge.core().subscription_count("main"), 0u);
}

// The first stop runs the callback once and marks the sink stopped, so later items are dropped. A
// second stop for the same id is a no-op and leaves the count at 1.
TEST_F(BridgeCoreTest, StopEndsTheWorkAndSilencesTheStream) {
  subscribe("1", "a");
  auto sink = scripted->sink("a");
  EXPECT_TRUE(stop("1").empty());
  EXPECT_EQ(scripted->stopped, std::vector<std::string>{"a"});
  EXPECT_TRUE(sink.stopped());
  sink.next(json::value(1));
  EXPECT_TRUE(bridge.settle().empty());
  EXPECT_TRUE(stop("1").empty());
  EXPECT_EQ(scripted->stopped.size(), 1u);
}

// Within one batch, requests take effect in order.
TEST_F(BridgeCoreTest, StartsAndStopsTakeEffectInTheOrderSent) {
  // A stop for an id not started yet does nothing; the start after it runs.
  bridge.send(R"([{"method":"subscriptionStop","params":{"input":"x"}},)"
              R"({"method":"subscription","params":{"path":"scripted","input":["x","late"]}}])");
  ASSERT_TRUE(scripted->sinks.contains("late"));
  EXPECT_FALSE(scripted->sink("late").stopped());
  // A stop right behind its start ends it before its work begins.
  bridge.send(R"([{"method":"subscription","params":{"path":"scripted","input":["y","brief"]}},)"
              R"({"method":"subscriptionStop","params":{"input":"y"}}])");
  EXPECT_FALSE(scripted->sinks.contains("brief"));
  // The single remaining subscription is "late" from the first batch; "brief" was ended before its
  // handler ran.
  EXPECT_EQ(bridge.core().subscription_count("main"), 1u);
}

// Subscriptions in "other" survive a reload of "main", and the reloaded window's ids can be
// reused.
TEST_F(BridgeCoreTest, AReloadStopsEverySubscriptionOfTheWindowOnly) {
  bridge.core().page_loaded("other");
  subscribe("1", "a");
  subscribe("2", "b");
  bridge.send(R"({"method":"subscription","params":{"path":"scripted","input":[1,"c"]}})", "other");
  EXPECT_FALSE(bridge.core().page_loaded("main"));
  // Runs the queued work so the stop callbacks have executed before stopped is read.
  bridge.settle();
  // Sorted so the check does not depend on the order in which the two stops ran.
  std::sort(scripted->stopped.begin(), scripted->stopped.end());
  EXPECT_EQ(scripted->stopped, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(bridge.core().subscription_count("main"), 0u);
  EXPECT_EQ(bridge.core().subscription_count("other"), 1u);
  scripted->sink("a").next(json::value(1));
  EXPECT_TRUE(bridge.settle().empty());
  // The ids are free again after the reload.
  EXPECT_TRUE(subscribe("1", "a2").empty());
}

// A start still queued when its page goes away belongs to a page that could never stop it.
TEST_F(BridgeCoreTest, AStartQueuedBeforeAReloadOrCloseIsDropped) {
  const std::string start = R"({"method":"subscription","params":{"path":"scripted","input":[1,"early"]}})";
  // Queued without pumping, so the start has not run yet when the page reloads or closes.
  bridge.core().handle_message("main", std::string_view(start));
  bridge.core().page_loaded("main");
  EXPECT_TRUE(bridge.settle().empty());
  EXPECT_FALSE(scripted->sinks.contains("early"));
  EXPECT_EQ(bridge.core().subscription_count("main"), 0u);

  bridge.core().handle_message("main", std::string_view(start));
  bridge.core().window_closing("main");
  bridge.settle();
  EXPECT_FALSE(scripted->sinks.contains("early"));
}

// After a close, the window's subscriptions are stopped, and queries from it or from a window that
// was never loaded get no reply.
TEST_F(BridgeCoreTest, ACloseRequestStopsTheWindowAndItsMessagesAreIgnored) {
  subscribe("1", "a");
  bridge.core().window_closing("main");
  bridge.settle();
  EXPECT_EQ(scripted->stopped, std::vector<std::string>{"a"});
  EXPECT_TRUE(bridge.send(R"({"id":1,"method":"query","params":{"path":"echo"}})").empty());
  EXPECT_TRUE(bridge.send(R"({"id":1,"method":"query","params":{"path":"echo"}})", "never-loaded").empty());
}

TEST_F(BridgeCoreTest, RepliesGoToTheRequestingWindow) {
  bridge.core().page_loaded("second");
  subscribe("1", "a");
  bridge.core().handle_message("second", std::string_view(R"({"id":2,"method":"query","params":{"path":"echo"}})"));
  scripted->sink("a").next(json::value(1));
  bridge.pump();
  // Uses pump and take_with_windows instead of settle to keep each reply's target window. The
  // pairs are sorted because the test fixes only which window gets which reply, not their order.
  auto replies = bridge.take_with_windows();
  std::sort(replies.begin(), replies.end());
  EXPECT_EQ(replies, (std::vector<std::pair<std::string, std::string>>{{"main", event("1", "1")},
                                                                       {"second", response("2", "null")}}));
}

}  // namespace
}  // namespace kestrolune::rpc
