/*
 * Checks the wire format. Replies serialize with their keys in a fixed order. read_message takes a
 * single request object, a JSON array of them, or a JSON string holding one of those, and rejects
 * a whole message when any request in it is unreadable. A subscription takes its id from a
 * two-element input array or else from the request id.
 */
#include "kestrolune/rpc/wire.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace kestrolune::rpc {
namespace {

namespace json = boost::json;

TEST(WireTest, RepliesKeepTheirKeyOrder) {
  EXPECT_EQ(json::serialize(response_reply(RequestId(3u), json::parse("[1]"))),
            R"({"jsonrpc":"2.0","id":3,"result":{"type":"response","data":[1]}})");
  EXPECT_EQ(json::serialize(event_reply(RequestId(std::string("s")), "x")),
            R"({"jsonrpc":"2.0","id":"s","result":{"type":"event","data":"x"}})");
  // A default RequestId serializes as null, and NotFound carries code 404.
  EXPECT_EQ(json::serialize(error_reply(RequestId(), ErrorCode::NotFound, messages::not_found)),
            R"({"jsonrpc":"2.0","id":null,"result":{"type":"error","data":{"code":404,)"
            R"("message":"the requested operation is not supported by this server","data":null}}})");
}

TEST(WireTest, SubscriptionInputForms) {
  struct Case {
    const char* payload;
    RequestId subscription_id;
    const char* input;
  };
  // A two-element array counts as [id, input] only when its first element is a string, a number or
  // null. Three elements, or an object first, leave the whole array as the input. A missing input
  // reads as null.
  const Case cases[] = {
      // The page's form: [subscription id, input].
      {R"({"id":1,"method":"subscription","params":{"path":"p","input":["sub",{"a":1}]}})",
       RequestId(std::string("sub")), R"({"a":1})"},
      {R"({"id":1,"method":"subscription","params":{"path":"p","input":[9,null]}})", RequestId(9u), "null"},
      {R"({"id":1,"method":"subscription","params":{"path":"p","input":[null,5]}})", RequestId(), "5"},
      // Anything else is the input, and the request's id names the subscription.
      {R"({"id":1,"method":"subscription","params":{"path":"p","input":5}})", RequestId(1u), "5"},
      {R"({"id":1,"method":"subscription","params":{"path":"p","input":[1,2,3]}})", RequestId(1u), "[1,2,3]"},
      {R"({"id":1,"method":"subscription","params":{"path":"p","input":[{},2]}})", RequestId(1u), "[{},2]"},
      {R"({"id":"r","method":"subscription","params":{"path":"p"}})", RequestId(std::string("r")), "null"},
  };
  for (const auto& c : cases) {
    auto requests = read_message(std::string_view(c.payload));
    ASSERT_TRUE(requests) << c.payload;
    ASSERT_EQ(requests->size(), 1u);
    EXPECT_EQ((*requests)[0].subscription_id, c.subscription_id) << c.payload;
    EXPECT_EQ(json::serialize((*requests)[0].input), c.input) << c.payload;
  }
}

TEST(WireTest, UnreadableMessages) {
  // Each of these is refused: a top level that is not an object, array or text; a missing or
  // non-text path; params given as an array; an unknown or wrongly cased method; a negative or
  // boolean id; a numeric jsonrpc. Also refused are a subscriptionStop whose input is missing or
  // 1.5, and a batch with even one bad element.
  const char* payloads[] = {
      "",
      "not json",
      "5",
      "\"just text\"",
      "\"\\\"{}\\\"\"",  // text inside text inside text: only one level is unwrapped
      "{}",
      R"({"method":"query"})",
      R"({"method":"query","params":{}})",
      R"({"method":"query","params":{"path":5}})",
      R"({"method":"query","params":[]})",
      R"({"method":"other","params":{"path":"a"}})",
      R"({"method":"Query","params":{"path":"a"}})",
      R"({"id":-1,"method":"query","params":{"path":"a"}})",
      R"({"id":true,"method":"query","params":{"path":"a"}})",
      R"({"jsonrpc":2,"method":"query","params":{"path":"a"}})",
      R"({"method":"subscriptionStop","params":{}})",
      R"({"method":"subscriptionStop","params":{"input":1.5}})",
      R"({"method":"subscription","params":{"input":["a",1]}})",
      R"([{"method":"query","params":{"path":"a"}},{"method":"query"}])",
      "[1]",
  };
  for (const char* payload : payloads) EXPECT_FALSE(read_message(std::string_view(payload))) << payload;
}

TEST(WireTest, ReadableMessages) {
  struct Case {
    const char* payload;
    std::size_t requests;
  };
  // Unknown keys are ignored, a null jsonrpc is allowed, and subscriptionStop needs no path. A
  // quoted request is unwrapped once, and an empty batch is readable with zero requests.
  const Case cases[] = {
      {R"({"method":"query","params":{"path":"a"},"extra":1})", 1},
      {R"({"jsonrpc":null,"method":"mutation","params":{"path":"a","input":1,"other":2}})", 1},
      {R"({"method":"subscriptionStop","params":{"input":"x","path":"ignored"}})", 1},
      {R"("{\"method\":\"query\",\"params\":{\"path\":\"a\"}}")", 1},
      {R"([{"method":"query","params":{"path":"a"}},{"id":2,"method":"query","params":{"path":"b"}}])", 2},
      {"[]", 0},
  };
  for (const auto& c : cases) {
    auto requests = read_message(std::string_view(c.payload));
    ASSERT_TRUE(requests) << c.payload;
    EXPECT_EQ(requests->size(), c.requests) << c.payload;
  }
}

TEST(WireTest, AValuePayloadThatIsTextIsParsedOnce) {
  // A json::value built from a string literal is a JSON string, so it takes the same unwrap-once
  // path as a quoted payload. A null value is refused.
  auto requests = read_message(json::value(R"({"id":4,"method":"query","params":{"path":"a"}})"));
  ASSERT_TRUE(requests);
  EXPECT_EQ((*requests)[0].id, RequestId(4u));
  EXPECT_EQ((*requests)[0].path, "a");
  EXPECT_FALSE(read_message(json::value(nullptr)));
}

}  // namespace
}  // namespace kestrolune::rpc
