/*
 * Checks the test procedures through a bridge harness: a router built by register_test_procedures
 * takes raw messages for the "main" page, and every step runs the harness for a short fixed time
 * and collects the replies produced. The "test.running" query reports the live tick count, so the
 * two tests can see whether ticking has stopped.
 */
#include "kestrolune/rpc/test_procedures.hpp"
#include "bridge_harness.hpp"

#include <gtest/gtest.h>

namespace kestrolune::rpc {
namespace {

using namespace std::chrono_literals;

class TestProceduresTest : public ::testing::Test {
 protected:
  static Router test_router() {
    RouterBuilder root;
    register_test_procedures(root);
    return root.build();
  }

  // The ticks keep the io_context busy, so everything here runs for bounded times.
  std::vector<std::string> send(std::string_view payload) {
    bridge.core().handle_message("main", payload);
    return bridge.run_for(10ms);
  }
  std::string running() {
    for (const auto& reply : send(R"({"id":"q","method":"query","params":{"path":"test.running","input":null}})"))
      if (reply.find(R"("id":"q")") != std::string::npos) return reply.substr(reply.find("\"data\":") + 7);
    return "no reply";
  }

  testing::BridgeHarness bridge{test_router()};
};

TEST_F(TestProceduresTest, TicksCountAndEnd) {
  // Input ["t",3] names the subscription "t" and asks for three ticks, whose data counts 0, 1, 2.
  std::vector<std::string> events = send(R"({"method":"subscription","params":{"path":"test.ticks","input":["t",3]}})");
  // Polls in 20ms rounds until three events arrive, giving up after 100 rounds so that a broken
  // procedure fails the assertion instead of hanging.
  for (int i = 0; i < 100 && events.size() < 3; ++i)
    for (auto& reply : bridge.run_for(20ms)) events.push_back(reply);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2], R"({"jsonrpc":"2.0","id":"t","result":{"type":"event","data":2}})");
  EXPECT_TRUE(bridge.run_for(60ms).empty());
  EXPECT_EQ(running(), "0}}");
  EXPECT_EQ(bridge.core().subscription_count("main"), 1u);
}

TEST_F(TestProceduresTest, AReloadStopsEndlessTicks) {
  // A null count gives ticks with no end, which page_loaded then has to stop.
  send(R"({"method":"subscription","params":{"path":"test.ticks","input":["t",null]}})");
  bridge.run_for(50ms);
  EXPECT_EQ(running(), "1}}");
  bridge.core().page_loaded("main");
  bridge.run_for(30ms);
  EXPECT_EQ(running(), "0}}");
  EXPECT_TRUE(bridge.run_for(60ms).empty());
}

}  // namespace
}  // namespace kestrolune::rpc
