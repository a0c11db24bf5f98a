// The batch script that carries window events to a page, read back as the page reads it.
#include "core/page_event_script.hpp"
#include "delivered_events.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kestrolune::shell;
using kestrolune::shell::testing::delivered_events;
namespace json = boost::json;

// Four payloads added to one batch come back in the order they were added, each with the window
// label given to the constructor and its payload parsed from the JSON text that add received.
TEST(PageEventScript, EventsComeBackInOrderWithTheirListeners) {
  const std::vector<PageListener> one{{1, 7}};
  const std::vector<PageListener> two{{2, 8}, {3, 9}};
  PageEventScript script("main");
  script.add(one, "a", "1");
  // The payload argument is JSON text, so this object arrives as a parsed object, not as a string.
  script.add(one, "a", "{\"x\":[2]}");
  script.add(two, "b", "null");
  script.add(one, "a", "\"last\"");
  EXPECT_FALSE(script.empty());
  const auto events = delivered_events(script.take());
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 4u);
  const std::vector<std::pair<std::string, json::value>> expected{
      {"a", 1}, {"a", json::parse("{\"x\":[2]}")}, {"b", nullptr}, {"a", "last"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*events)[i].window_label, "main");
    EXPECT_EQ((*events)[i].event, expected[i].first);
    EXPECT_EQ((*events)[i].payload, expected[i].second);
  }
  EXPECT_EQ((*events)[2].listeners, json::parse("[8,2,9,3]"));
  // take() both returns the script and empties the batch.
  EXPECT_TRUE(script.empty()) << "take() starts a new batch";
}

// Each text holds something that could end or break a JavaScript string literal: a quote, a
// backslash, a line break, U+2028 or U+2029, a closing script tag, or template-literal characters.
TEST(PageEventScript, QuotesBackslashesAndLineSeparatorsSurviveTheStringLiteral) {
  // Texts as a client may send them, and names and labels with quotes of both kinds.
  const std::vector<std::string> texts{
      "it's", "a \\ b", "\"quoted\"", "\\'", "line\nbreak", "sep\u2028ara\u2029tor", "</script>", "${x}`"};
  const std::vector<PageListener> listeners{{1, 1}};
  PageEventScript script("win'dow\"");
  // json::serialize turns each text into a JSON string literal, so add receives escaped JSON text,
  // while the event name holds a single quote, a backslash and a double quote.
  for (const auto& text : texts) script.add(listeners, "ev'\\\"", json::serialize(json::value(text)));
  const auto taken = script.take();
  EXPECT_EQ(taken.find('\n'), std::string::npos) << "no raw line break inside the literal";
  const auto events = delivered_events(taken);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ((*events)[i].payload, json::value(texts[i]));
    EXPECT_EQ((*events)[i].event, "ev'\\\"");
    EXPECT_EQ((*events)[i].window_label, "win'dow\"");
  }
}

}  // namespace
