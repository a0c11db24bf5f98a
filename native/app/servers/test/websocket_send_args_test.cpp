/*
 * Table-driven checks of the two readers of WebSocket send input. The cases expect read_port to
 * accept only a JSON integer from 0 to 65535, and read_send_args to accept either an object with
 * port, data and an optional or null client, or an array of exactly those three values in that
 * order.
 */
#include "kestrolune/servers/websocket_send.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace kestrolune::servers {
namespace {

namespace json = boost::json;

TEST(WebSocketInputs, Port) {
  struct Case {
    const char* json;
    std::optional<std::uint16_t> port;
  };
  // Whole-valued floats such as 80.0 are refused as well as fractions, and so is
  // 18446744073709551615, which is past any port and past a signed 64-bit integer.
  for (auto c : {Case{"0", 0}, Case{"65535", 65535}, Case{"8080", 8080}, Case{"70000", {}}, Case{"65536", {}},
                 Case{"-1", {}}, Case{"1.5", {}}, Case{"80.0", {}}, Case{"\"x\"", {}}, Case{"null", {}},
                 Case{"[80]", {}}, Case{"18446744073709551615", {}}})
    EXPECT_EQ(read_port(json::parse(c.json)), c.port) << c.json;
}

TEST(WebSocketInputs, SendArgs) {
  struct Case {
    const char* json;
    bool ok;
    std::uint16_t port = 0;
    std::optional<std::uint8_t> client = {};
    const char* data = "";
  };
  for (auto c : {
           // Extra object keys are ignored, but an array must hold exactly three entries, and
           // client must fit a byte (0 to 255).
           Case{R"({"port":80,"client":3,"data":"hi"})", true, 80, 3, "hi"},
           Case{R"({"port":80,"data":"hi"})", true, 80, {}, "hi"},
           Case{R"({"port":80,"client":null,"data":"hi","extra":[1]})", true, 80, {}, "hi"},
           Case{R"([80,null,"hi"])", true, 80, {}, "hi"},
           Case{R"([80,255,""])", true, 80, 255, ""},
           Case{R"([80,"hi"])", false},
           Case{R"([80,null,"hi",1])", false},
           Case{R"({"client":1,"data":"hi"})", false},
           Case{R"({"port":80,"client":1})", false},
           Case{R"({"port":80,"client":256,"data":"hi"})", false},
           Case{R"({"port":80,"client":-1,"data":"hi"})", false},
           Case{R"({"port":70000,"data":"hi"})", false},
           Case{R"({"port":80,"data":5})", false},
           Case{R"({"port":"80","data":"hi"})", false},
           Case{R"("x")", false},
           Case{"null", false},
       }) {
    auto args = read_send_args(json::parse(c.json));
    ASSERT_EQ(args.has_value(), c.ok) << c.json;
    // Fields are compared only for accepted input; a refused case stops after the has_value check.
    if (!args) continue;
    EXPECT_EQ(args->port, c.port) << c.json;
    EXPECT_EQ(args->client, c.client) << c.json;
    EXPECT_EQ(args->data, c.data) << c.json;
  }
}

}  // namespace
}  // namespace kestrolune::servers
