#include "invoke_dispatcher.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using kestrolune::shell::Invoke;
using kestrolune::shell::InvokeAnswer;

InvokeAnswer dispatch(const std::string& name) {
  std::optional<InvokeAnswer> answer;
  kestrolune::app::invoke_handler(Invoke(name, {}, "main", [&](InvokeAnswer a) { answer = std::move(a); }));
  EXPECT_TRUE(answer.has_value()) << name;
  return answer.value_or(InvokeAnswer{});
}

TEST(InvokeDispatcher, RefusesEveryNameButTheFourExactly) {
  // Case and blanks matter: the empty name gives two blanks in a row.
  for (const std::string name : {"Fetch", "", "fetch ", "FETCH_SEND", "plugin", "fetch_body"}) {
    auto answer = dispatch(name);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, boost::json::value("command " + name + " not found"));
  }
}

TEST(InvokeDispatcher, KnowsTheFourHttpCommands) {
  for (const std::string name : {"fetch", "fetch_send", "fetch_cancel", "fetch_read_body"}) {
    auto answer = dispatch(name);
    ASSERT_TRUE(answer.value.is_string());
    EXPECT_NE(std::string(answer.value.as_string()), "command " + name + " not found");
  }
}

}  // namespace
