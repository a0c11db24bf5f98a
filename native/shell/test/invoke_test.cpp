/*
 * Tests the Invoke call object and the two ways commands are run. Each Invoke answers through its
 * responder exactly once, whether it is resolved, rejected, moved, destroyed or left unanswered.
 * Argument reading turns a missing or wrongly typed key into a rejection that names the command
 * and the key. The coroutine cases spawn a command body on an io_context and check that nothing
 * runs before io.run(). They also check that the body's first outcome, a value or an exception,
 * becomes the single answer even after a suspension.
 */
#include "kestrolune/shell/invoke.hpp"

#include "kestrolune/shell/command_coroutine.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

using kestrolune::shell::Invoke;
using kestrolune::shell::InvokeAnswer;
namespace json = boost::json;

// Counts the answers a call gives and keeps the last one; the responder captures this, so a
// Recorder must outlive every Invoke made from it.
struct Recorder {
  int calls = 0;
  std::optional<InvokeAnswer> last;
  kestrolune::shell::InvokeResponder responder() {
    return [this](InvokeAnswer a) {
      ++calls;
      last = std::move(a);
    };
  }
};

// After resolve(1), the later reject and resolve_bytes change nothing: the responder runs once and
// keeps the first value.
TEST(Invoke, AnswersExactlyOnce) {
  Recorder r;
  {
    Invoke call("cmd", {}, "main", r.responder());
    call.resolve(1);
    call.reject("late");
    call.resolve_bytes({1, 2});
    EXPECT_TRUE(call.answered());
  }
  EXPECT_EQ(r.calls, 1);
  EXPECT_TRUE(r.last->ok);
  EXPECT_EQ(r.last->value, json::value(1));
}

// An Invoke destroyed without an answer rejects itself, with a text that names its command.
TEST(Invoke, DestroyedUnansweredRejects) {
  Recorder r;
  { Invoke call("lost", {}, "main", r.responder()); }
  ASSERT_EQ(r.calls, 1);
  EXPECT_FALSE(r.last->ok);
  EXPECT_EQ(r.last->value, json::value("command lost ended without an answer"));
}

// The moved-from call reports itself answered, so its destructor gives no rejection; only the
// moved-to call answers, and here it is resolved on another thread.
TEST(Invoke, MovedFromDoesNotAnswer) {
  Recorder r;
  {
    Invoke a("cmd", {}, "main", r.responder());
    Invoke b(std::move(a));
    EXPECT_TRUE(a.answered());  // NOLINT(bugprone-use-after-move): the moved-from state is under test
    std::thread([call = std::move(b)]() mutable { call.resolve("from a thread"); }).join();
  }
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.last->value, json::value("from a thread"));
}

// A byte answer arrives in InvokeAnswer::bytes with the same values, 0 and 255 included.
TEST(Invoke, BytesTravelOutsideJson) {
  Recorder r;
  Invoke("cmd", {}, "main", r.responder()).resolve_bytes({0, 255, 7});
  ASSERT_TRUE(r.last->bytes);
  EXPECT_EQ(*r.last->bytes, (std::vector<std::uint8_t>{0, 255, 7}));
}

// Each case goes through run_command, which turns the ArgumentError thrown by arg<uint32_t> into a
// rejection. Only a prefix is compared, because the reason for -1, which lies outside uint32_t, is
// not fixed here.
TEST(Invoke, ArgumentErrorsNameKeyCommandAndReason) {
  struct Case {
    json::object args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "command open refused argument rid: missing required key rid"},
      {{{"rid", "seven"}}, "command open refused argument rid: not a number"},
      {{{"rid", -1}}, "command open refused argument rid: "},  // reason text comes from the JSON library
  };
  for (const auto& c : cases) {
    Recorder r;
    Invoke call("open", c.args, "main", r.responder());
    kestrolune::shell::run_command(call, [](Invoke& i) { i.resolve(i.arg<std::uint32_t>("rid")); });
    ASSERT_EQ(r.calls, 1);
    EXPECT_FALSE(r.last->ok);
    const std::string text(r.last->value.as_string());
    // rfind from position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
  }
}

// A null value counts as missing, so arg_or gives the default for both; a value of the wrong type
// still throws ArgumentError instead of falling back.
TEST(Invoke, ArgOrGivesTheDefaultForMissingAndNull) {
  Invoke call("cmd", {{"a", nullptr}, {"b", 3}}, "main", [](const InvokeAnswer&) {});
  EXPECT_EQ(call.arg_or<int>("a", 5), 5);
  EXPECT_EQ(call.arg_or<int>("missing", 6), 6);
  EXPECT_EQ(call.arg_or<int>("b", 9), 3);
  EXPECT_THROW(Invoke("cmd", {{"b", "x"}}, "main", [](const InvokeAnswer&) {}).arg_or<int>("b", 1),
               kestrolune::shell::ArgumentError);
}

}  // namespace

namespace coroutine_commands {

using boost::asio::awaitable;

// A suspension before the outcome, so that the rejection comes from the resumed frame.
awaitable<void> yield_once() {
  // The 1 ms timer makes the coroutine really suspend, so it is resumed later from within
  // io.run().
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(1));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

TEST(SpawnCommand, TheBodysOutcomeAnswersOnce) {
  struct Case {
    const char* name;
    std::function<awaitable<void>(Invoke&)> body;
    bool ok;
    json::value value;
  };
  // The last case resolves before it suspends and throws after it; the answer stays "first", so a
  // late exception does not become a second answer.
  const Case cases[] = {
      {"resolves",
       [](Invoke& call) -> awaitable<void> {
         co_await yield_once();
         call.resolve(7);
       },
       true, 7},
      {"throws",
       [](Invoke&) -> awaitable<void> {
         co_await yield_once();
         throw std::runtime_error("no route");
       },
       false, "no route"},
      {"throws a non-exception",
       [](Invoke&) -> awaitable<void> {
         // Throwing something that is not an exception gives a generic text built from the command
         // name, which here is the case name given to Invoke.
         co_await yield_once();
         throw 42;
       },
       false, "command throws a non-exception failed"},
      {"resolves, then throws",
       [](Invoke& call) -> awaitable<void> {
         call.resolve("first");
         co_await yield_once();
         throw std::runtime_error("late");
       },
       true, "first"},
  };
  for (const auto& c : cases) {
    Recorder r;
    boost::asio::io_context io;
    // The Invoke is moved into spawn_command, so only io.run() decides when it answers.
    kestrolune::shell::spawn_command(io.get_executor(), Invoke(c.name, {}, "main", r.responder()), c.body);
    EXPECT_EQ(r.calls, 0) << c.name;  // nothing runs before the executor does
    io.run();
    ASSERT_EQ(r.calls, 1) << c.name;
    EXPECT_EQ(r.last->ok, c.ok) << c.name;
    EXPECT_EQ(r.last->value, c.value) << c.name;
  }
}

}  // namespace coroutine_commands
