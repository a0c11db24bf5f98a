/*
 * Runs the real login listener on a local port and drives it through the curl helper.
 * start_login_listener returns a stream that the fixture wraps in a Puller. The listener answers
 * GET / with its start time and takes one JSON string POSTed to /session as the single item. After
 * that item the stream ends and the port closes. Refused bodies and foreign origins get error
 * answers and leave the listener waiting.
 */
#include "kestrolune/servers/sign_in_listeners.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrolune::servers::test {
namespace {

namespace json = boost::json;

// Read once from the build's web origin setting; every request and expectation here uses this
// exact text.
const std::string service_origin{web_service_origin()};

struct LoginListenerTest : ::testing::Test {
  asio::thread_pool pool{2};
  // Chosen before the listener starts, so each fixture instance listens on its own port.
  std::uint16_t port = free_port();
  std::unique_ptr<Puller> items;

  void start() { items = std::make_unique<Puller>(start_login_listener(pool.get_executor(), {port, service_origin})); }
  void TearDown() override {
    // Stops the stream of any listener a test started, including ones that never received a
    // session.
    if (items) items->stream().stop();
  }
  // Defaults to a JSON content type. Passing args replaces those headers entirely, which is how
  // the cases below send wrong or empty content types.
  HttpResult post(const std::string& body, std::vector<std::string> args = {"-H", "Content-Type: application/json"}) {
    args.insert(args.end(), {"-X", "POST", "--data-binary", body});
    return curl(port, "/session", args);
  }
  // 150 ms with no item is taken to mean that nothing was delivered.
  void expect_nothing_delivered() { EXPECT_EQ(items->next(150ms).status, Puller::Status::timeout); }
};

TEST_F(LoginListenerTest, BuildSettingNamesAWebOrigin) {
  EXPECT_EQ(service_origin, KESTROLUNE_WEB_ORIGIN_FOR_TESTS);
  EXPECT_TRUE(service_origin.starts_with("https://") || service_origin.starts_with("http://"));
}

TEST_F(LoginListenerTest, RootAnswersTheStartTime) {
  // The start time is fixed during start(), so it must lie between the clock readings taken before
  // and after, with 1 ms slack for rounding in the printed decimal.
  const auto now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  const double before = now();
  start();
  const double after = now();
  const auto first = curl(port, "/");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.headers.at("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(first.body.find_first_of("eE"), std::string::npos);
  const double started = std::strtod(first.body.c_str(), nullptr);
  EXPECT_GE(started, before - 0.001);
  EXPECT_LE(started, after + 0.001);
  EXPECT_EQ(curl(port, "/").body, first.body) << "the same time on every request";
  EXPECT_EQ(curl(port, "/elsewhere").status, 404);
}

TEST_F(LoginListenerTest, TheFirstSessionIsTheItemAndThePortIsReleased) {
  start();
  const auto answer = post(R"("session-token")");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "");
  EXPECT_EQ(items->item(), json::string("session-token"));
  // After the first session the stream ends. The port closes shortly afterwards, hence the
  // polling.
  EXPECT_EQ(items->next(1s).status, Puller::Status::ended);
  EXPECT_TRUE(eventually([&] { return !is_listening(port); }, 2s));
}

TEST_F(LoginListenerTest, UnacceptableBodiesAreRefusedAndDeliverNothing) {
  start();
  struct Case {
    std::vector<std::string> headers;
    std::string body;
    int status;
    std::string prefix;
  };
  const std::string json_type = "Content-Type: application/json";
  // A content type other than JSON gets 415, text that is not exactly one JSON value gets 400, and
  // valid JSON that is not a string gets 422.
  const std::vector<Case> cases{
      {{"-H", "Content-Type:"}, R"("x")", 415, "Expected request with `Content-Type: application/json`"},
      {{"-H", "Content-Type: text/plain"}, R"("x")", 415, "Expected request with `Content-Type: application/json`"},
      {{"-H", json_type}, R"({"a":)", 400, "Failed to parse the request body as JSON: "},
      {{"-H", json_type}, "", 400, "Failed to parse the request body as JSON: "},
      {{"-H", json_type}, R"("x" trailing)", 400, "Failed to parse the request body as JSON: "},
      {{"-H", json_type}, "5", 422, "Failed to deserialize the JSON body into the target type: "},
      {{"-H", json_type}, R"({"token":"x"})", 422, "Failed to deserialize the JSON body into the target type: "},
      {{"-H", json_type}, "null", 422, "Failed to deserialize the JSON body into the target type: "},
  };
  for (const auto& c : cases) {
    const auto answer = post(c.body, c.headers);
    EXPECT_EQ(answer.status, c.status) << c.body;
    EXPECT_TRUE(answer.body.starts_with(c.prefix)) << c.body << " -> " << answer.body;
  }
  expect_nothing_delivered();
  // A charset parameter on the JSON content type is still accepted.
  EXPECT_EQ(post(R"("late")", {"-H", "Content-Type: application/json; charset=utf-8"}).status, 200);
  EXPECT_EQ(items->item(), json::string("late")) << "the listener kept waiting";
}

TEST_F(LoginListenerTest, OnlyTheWebServiceOriginIsAllowed) {
  start();
  const auto preflight =
      curl(port, "/session",
           {"-X", "OPTIONS", "-H", "Origin: " + service_origin, "-H", "Access-Control-Request-Method: POST", "-H",
            "Access-Control-Request-Headers: content-type"});
  EXPECT_EQ(preflight.status, 200);
  EXPECT_EQ(preflight.body, "");
  EXPECT_EQ(preflight.headers.at("access-control-allow-origin"), service_origin);
  EXPECT_EQ(preflight.headers.at("access-control-allow-credentials"), "true");
  EXPECT_EQ(preflight.headers.at("access-control-allow-methods"), "POST");
  EXPECT_EQ(preflight.headers.at("access-control-allow-headers"), "content-type");
  EXPECT_EQ(preflight.headers.at("vary"), "origin, access-control-request-method, access-control-request-headers");

  const std::string foreign = "https://attacker.example";
  // A foreign origin is refused on the preflight, on the session POST and even on GET /, and the
  // planted token must not be delivered.
  EXPECT_EQ(
      curl(port, "/session", {"-X", "OPTIONS", "-H", "Origin: " + foreign, "-H", "Access-Control-Request-Method: POST"})
          .status,
      403);
  const auto planted = post(R"("planted")", {"-H", "Content-Type: application/json", "-H", "Origin: " + foreign});
  EXPECT_EQ(planted.status, 403);
  EXPECT_FALSE(planted.headers.contains("access-control-allow-origin"));
  EXPECT_EQ(curl(port, "/", {"-H", "Origin: " + foreign}).status, 403);
  expect_nothing_delivered();

  const auto own = post(R"("mine")", {"-H", "Content-Type: application/json", "-H", "Origin: " + service_origin});
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(own.headers.at("access-control-allow-origin"), service_origin);
  EXPECT_EQ(items->item(), json::string("mine"));
}

TEST_F(LoginListenerTest, ASecondListenerCannotBindWhileTheFirstRuns) {
  start();
  // The second bind fails with runtime_error, while the first listener keeps serving and still
  // delivers its item.
  EXPECT_THROW(start_login_listener(pool.get_executor(), {port, service_origin}), std::runtime_error);
  EXPECT_EQ(post(R"("still")").status, 200);
  EXPECT_EQ(items->item(), json::string("still"));
}

}  // namespace
}  // namespace kestrolune::servers::test
