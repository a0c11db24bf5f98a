/*
 * Tests with_cors, which wraps a route handler with a CorsPolicy naming one allowed origin and
 * whether other origins are refused. With refusal on, a request from the service origin is served
 * and gets its origin echoed with credentials. A request with no Origin header passes through
 * without CORS headers. Any other origin gets 403 without reaching the route, and preflight
 * OPTIONS requests are answered by the wrapper itself. With refusal off, a foreign origin reaches
 * the route but is not echoed.
 */
#include "kestrolune/servers/cors.hpp"

#include <gtest/gtest.h>

namespace kestrolune::servers {
namespace {

constexpr auto service = "https://web.example";

HttpRequest request(std::string method, Headers headers) {
  HttpRequest r;
  r.method = std::move(method);
  r.path = "/session";
  r.headers = std::move(headers);
  return r;
}

// Returns the first header with exactly that name, or the marker text, so a missing header can be
// compared like a value. Names are compared case-sensitively, so the expected names here are
// lowercase.
std::string header(const HttpReply& reply, std::string_view name) {
  for (const auto& [n, v] : reply.headers)
    if (n == name) return v;
  return "<none>";
}

TEST(Cors, EchoesOnlyTheServiceOrigin) {
  int reached = 0;
  auto handler = with_cors(CorsPolicy{service, true}, [&](const HttpRequest&) {
    ++reached;
    return HttpReply::empty(200);
  });

  auto own = handler(request("POST", {{"origin", service}}));
  EXPECT_EQ(own.status, 200u);
  EXPECT_EQ(header(own, "access-control-allow-origin"), service);
  EXPECT_EQ(header(own, "access-control-allow-credentials"), "true");
  EXPECT_EQ(header(own, "vary"), "origin, access-control-request-method, access-control-request-headers");

  auto none = handler(request("POST", {}));
  EXPECT_EQ(none.status, 200u) << "not from a browser: served";
  EXPECT_EQ(header(none, "access-control-allow-origin"), "<none>");
  EXPECT_EQ(reached, 2);

  // Each one differs from the service origin only by exact comparison: the literal null origin, a
  // longer host that begins with the service host, and the same host over plain http.
  for (auto origin : {"https://evil.example", "null", "https://web.example.evil.example", "http://web.example"}) {
    auto foreign = handler(request("POST", {{"origin", origin}}));
    EXPECT_EQ(foreign.status, 403u) << origin;
    EXPECT_EQ(header(foreign, "access-control-allow-origin"), "<none>");
    auto preflight = handler(request("OPTIONS", {{"origin", origin}, {"access-control-request-method", "POST"}}));
    EXPECT_EQ(preflight.status, 403u) << origin;
  }
  EXPECT_EQ(reached, 2) << "a foreign origin never reaches the route";
}

TEST(Cors, PreflightIsAnsweredByThePolicy) {
  // The route fails the test if it is ever called, so a 200 here can only come from the wrapper.
  auto handler = with_cors(CorsPolicy{service, true}, [](const HttpRequest&) -> HttpReply {
    ADD_FAILURE() << "a preflight reached the route";
    return HttpReply::empty(500);
  });
  auto reply = handler(request("OPTIONS", {{"origin", service},
                                           {"access-control-request-method", "POST"},
                                           {"access-control-request-headers", "content-type"}}));
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(header(reply, "access-control-allow-origin"), service);
  EXPECT_EQ(header(reply, "access-control-allow-methods"), "POST");
  EXPECT_EQ(header(reply, "access-control-allow-headers"), "content-type");
  EXPECT_EQ(header(reply, "access-control-allow-credentials"), "true");
}

TEST(Cors, WithoutRefusalAForeignOriginIsServedButNotEchoed) {
  auto handler = with_cors(CorsPolicy{service, false}, [](const HttpRequest&) { return HttpReply::empty(404); });
  auto reply = handler(request("GET", {{"origin", "https://evil.example"}}));
  EXPECT_EQ(reply.status, 404u);
  EXPECT_EQ(header(reply, "access-control-allow-origin"), "<none>");
}

}  // namespace
}  // namespace kestrolune::servers
