// Reading the page's calls: every message with call ids is answered, also when its
// arguments hold a lone surrogate, nest too deeply or cannot be read.
#include "invoke_message.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace kestrolune::shell;
namespace json = boost::json;

// The arguments nested `levels` deep: {"a":{"a":...{}}} (the outer object is level 1).
std::string nested_args(std::size_t levels) {
  std::string text;
  for (std::size_t i = 1; i < levels; ++i) text += "{\"a\":";
  text += "{}";
  text += std::string(levels - 1, '}');
  return text;
}

std::string call(const std::string& payload) {
  return R"({"cmd":"c","callback":7,"error":8,"payload":)" + payload + "}";
}

TEST(InvokeMessage, LoneSurrogatesAreReadAsReplacementCharacters) {
  struct Case {
    std::string escaped;  // inside a JSON string
    std::string read;     // UTF-8
  };
  const Case cases[] = {
      {R"(\ud83d)", "\xEF\xBF\xBD"},  // high alone at the end
      {R"(a\ud83db)",
       "a\xEF\xBF\xBD"
       "b"},                                                      // high alone inside
      {R"(\ude00)", "\xEF\xBF\xBD"},                              // low alone
      {R"(\ude00\ud83d)", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // reversed pair
      {R"(\ud83d\ud83d\ude00)", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // lone high, then a pair
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},                    // a pair stays a pair
      {R"(\\ud83d)", "\\ud83d"},                                  // an escaped backslash, no escape
      {R"(\u00e9\n)", "\xC3\xA9\n"},
  };
  for (const auto& c : cases) {
    const auto message = read_invoke_message(call(R"({"text":")" + c.escaped + R"("})"));
    ASSERT_TRUE(message) << c.escaped;
    const auto* args = std::get_if<json::object>(&message->args);
    ASSERT_TRUE(args) << c.escaped;
    EXPECT_EQ(args->at("text").as_string(), c.read) << c.escaped;
  }
  // The command name itself may hold one too.
  const auto named = read_invoke_message(R"({"cmd":"x\udc00","callback":1,"error":2})");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->cmd, "x\xEF\xBF\xBD");
}

TEST(InvokeMessage, ArgumentsDeeperThanTheLimitAreRefusedByName) {
  const auto at_limit = read_invoke_message(call(nested_args(max_argument_depth)));
  ASSERT_TRUE(at_limit);
  EXPECT_TRUE(std::holds_alternative<json::object>(at_limit->args));

  for (const std::size_t levels : {max_argument_depth + 1, std::size_t{5000}}) {
    const auto deep = read_invoke_message(call(nested_args(levels)));
    ASSERT_TRUE(deep) << levels;
    EXPECT_EQ(deep->callback, 7u);
    EXPECT_EQ(deep->error, 8u);
    EXPECT_EQ(std::get<std::string>(deep->args), "command c refused its arguments: they nest deeper than 64 levels");
  }
  // The ids are found wherever the page put them.
  const auto ids_last =
      read_invoke_message(R"({"payload":)" + nested_args(200) + R"(,"cmd":"c","callback":1,"error":2})");
  ASSERT_TRUE(ids_last);
  EXPECT_EQ(ids_last->callback, 1u);
}

TEST(InvokeMessage, AnyNestingOfArraysIsRefusedWithoutReadingItRecursively) {
  const std::string too_deep = "command c refused its arguments: they nest deeper than 64 levels";
  for (const std::size_t levels : {std::size_t{150'000}, std::size_t{1'000'000}}) {
    const std::string arrays = std::string(levels, '[') + std::string(levels, ']');
    const std::string unclosed(levels, '[');
    const std::string texts[] = {
        call(R"({"a":)" + arrays + "}"),
        R"({"payload":{"a":)" + arrays + R"(},"cmd":"c","callback":7,"error":8})",
        R"({"cmd":"c","callback":7,"error":8,"payload":)" + unclosed,
        R"({"x":)" + arrays + R"(,"cmd":"c","payload":{"s":"]}\"["},"error":8,"callback":7})",
    };
    for (const auto& text : texts) {
      const auto message = read_invoke_message(text);
      ASSERT_TRUE(message) << levels << ": " << text.substr(0, 40);
      EXPECT_EQ(message->callback, 7u);
      EXPECT_EQ(message->error, 8u);
      EXPECT_EQ(std::get<std::string>(message->args), too_deep);
    }
    // Deep text with no call to answer, or a header that breaks off, is nobody's call.
    EXPECT_FALSE(read_invoke_message(arrays));
    EXPECT_FALSE(read_invoke_message(R"({"payload":)" + unclosed + R"(,"cmd":"c","callback":7,"error":8})"));
    EXPECT_FALSE(read_invoke_message(R"({"cmd":)" + arrays + R"(,"callback":7,"error":8})"));
  }
}

TEST(InvokeMessage, UnreadableArgumentsAreRefusedWhenTheCallCanBeAnswered) {
  const std::string not_read = "command c refused its arguments: they are not readable JSON";
  const std::string not_object = "command c refused its arguments: they are not an object";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"cmd":"c","callback":7,"error":8,"payload":{"a":tru})", not_read},
      {R"({"cmd":"c","callback":7,"error":8,"payload":"\x"})", not_read},
      {call("[1,2]"), not_object},
      {call("5"), not_object},
  };
  for (const auto& [text, why] : cases) {
    const auto message = read_invoke_message(text);
    ASSERT_TRUE(message) << text;
    EXPECT_EQ(message->callback, 7u);
    EXPECT_EQ(std::get<std::string>(message->args), why) << text;
  }
  // No payload, or null, is a call without arguments.
  for (const std::string& text : std::vector<std::string>{R"({"cmd":"c","callback":7,"error":8})", call("null")}) {
    const auto message = read_invoke_message(text);
    ASSERT_TRUE(message);
    EXPECT_TRUE(std::get<json::object>(message->args).empty());
  }
}

TEST(InvokeMessage, MessagesWithoutACallToAnswerAreNotCalls) {
  for (const std::string& text : std::vector<std::string>{"", "not json", "[]", R"({"cmd":1,"callback":1,"error":2})",
                                                          R"({"cmd":"x","callback":-1,"error":2})", R"({"cmd":"x"})",
                                                          R"({"cmd":"x","callback":4294967296,"error":2})",
                                                          R"({"cmd":"x","payload":)" + nested_args(100) + "}"}) {
    EXPECT_FALSE(read_invoke_message(text)) << text;
  }
}

}  // namespace
