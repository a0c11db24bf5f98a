// Large byte results read once by the page that was offered them.
#include "byte_handoff.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using namespace kestrolune::shell;

// Wraps text in the shared constant string that offer stores and take hands back.
std::shared_ptr<const std::string> bytes(const std::string& text) { return std::make_shared<const std::string>(text); }

// Builds a scheme request with only the method, path and window label set.
SchemeRequest get(const std::string& path, const std::string& window = "main", const std::string& method = "GET") {
  SchemeRequest request;
  request.method = method;
  request.path = path;
  request.window_label = window;
  return request;
}

TEST(ByteHandoff, PathsAreUnguessableAndDistinct) {
  ByteHandoff handoff;
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const auto path = handoff.offer("main", bytes("x"));
    // Each path is the prefix followed by 32 hex digits; the 200 offers must give 200 different
    // paths.
    EXPECT_TRUE(std::regex_match(path, std::regex("/__kalio__/bytes/[0-9a-f]{32}"))) << path;
    seen.insert(path);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(ByteHandoff, ReadOnceByTheOfferedWindowOnly) {
  ByteHandoff handoff;
  const auto path = handoff.offer("main", bytes("payload"));
  // Another window, a longer path or an unrelated path all get nullptr. Only the exact path asked
  // for by the offering window succeeds, and only once, after which nothing is held.
  EXPECT_EQ(handoff.take("other", path), nullptr);
  EXPECT_EQ(handoff.take("main", path + "0"), nullptr);
  EXPECT_EQ(handoff.take("main", "/index.html"), nullptr);
  ASSERT_NE(handoff.take("main", path), nullptr);
  EXPECT_EQ(handoff.take("main", path), nullptr);
  EXPECT_EQ(handoff.size(), 0u);
}

TEST(ByteHandoff, DroppingAWindowFreesOnlyItsOffers) {
  ByteHandoff handoff;
  const auto mine = handoff.offer("main", bytes("a"));
  handoff.offer("main", bytes("b"));
  const auto theirs = handoff.offer("second", bytes("c"));
  // Dropping main removes both of its offers and keeps the one made for second.
  handoff.drop_window("main");
  EXPECT_EQ(handoff.size(), 1u);
  EXPECT_EQ(handoff.take("main", mine), nullptr);
  EXPECT_NE(handoff.take("second", theirs), nullptr);
}

TEST(ByteHandoff, SchemeAnswers) {
  ByteHandoff handoff;
  const auto path = handoff.offer("main", bytes(std::string("\0\xff", 2)));
  struct Case {
    SchemeRequest request;
    int status;
  };
  // Refused reads leave the offer for its page.
  for (const auto& c : {Case{get(path, "main", "POST"), 405}, Case{get(path, ""), 404}, Case{get(path, "other"), 404},
                        Case{get("/__kalio__/bytes/"), 404}}) {
    EXPECT_EQ(serve_handoff(handoff, c.request).status, c.status) << c.request.method << " " << c.request.window_label;
  }
  const auto ok = serve_handoff(handoff, get(path));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(*ok.body, std::string("\0\xff", 2));
  EXPECT_EQ(ok.content_type, "application/octet-stream");
  EXPECT_EQ(serve_handoff(handoff, get(path)).status, 404);
}

}  // namespace
