// The order in which scripts reach a page that takes its time to run them: a backend whose
// evaluations are done only when the test says so.
#include "busy_page.hpp"
#include "delivered_events.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string_view>

namespace {

using namespace kestrolune::shell;
using kestrolune::shell::testing::BusyPage;
using kestrolune::shell::testing::delivered_events;
namespace json = boost::json;

// Answers "echo" with its value at once, on the main thread.
class EchoPlugin final : public Plugin {
 public:
  std::string name() const override { return "echo"; }
  bool handle_command(const std::string& command, Invoke& invoke) override {
    if (command != "echo") return false;
    invoke.resolve(json::value(invoke.arg<std::string>("value")));
    return true;
  }
};

class SlowPage : public ::testing::Test {
 protected:
  void SetUp() override {
    page.emplace(ShellConfig{}, std::make_unique<EchoPlugin>());
    shared = page->shared;
    core = page->core;
  }

  void page_call(const std::string& cmd, json::object payload) { page->call(cmd, std::move(payload)); }
  void listen() { page->listen(); }
  void page_emit(int n) {
    page_call("kalio", {{"__kalioModule", "Event"}, {"message", {{"cmd", "emit"}, {"event", "ping"}, {"payload", n}}}});
  }
  void drain() { shared->run_posted_tasks(); }

  // One word per step:
  //   e<n>  the host emits "ping" with n
  //   d     the main thread runs what was posted to it
  //   a<x>  the page calls and is answered x at once
  //   s<n>  the page emits "ping" with n to its own window (and is answered null)
  //   p<n>  a task posted to the main thread in which the page emits n
  //   f     the page is done with its oldest evaluation
  //   =<n>  n evaluations have been sent so far
  void run(std::string_view steps) {
    std::istringstream words{std::string(steps)};
    for (std::string w; words >> w;) {
      const std::string arg = w.substr(1);
      switch (w[0]) {
        case 'e': core->emit_to("main", "ping", std::stoi(arg)); break;
        case 'd': drain(); break;
        case 'a': page_call("plugin:echo|echo", {{"value", arg}}); break;
        case 's': page_emit(std::stoi(arg)); break;
        case 'p': core->post_to_main([this, n = std::stoi(arg)] { page_emit(n); }); break;
        case 'f': ASSERT_TRUE(shared->finish_evaluation()) << "nothing to finish at " << w; break;
        case '=': ASSERT_EQ(seen().size(), std::stoul(arg)) << steps; break;
        default: FAIL() << "unknown step " << w;
      }
    }
  }

  // One word per evaluation: "e" and the payloads of a delivery of events, or "a" and an answer.
  std::vector<std::string> seen() const {
    std::vector<std::string> words;
    for (const auto& [label, script] : shared->scripts) {
      if (auto events = delivered_events(script)) {
        std::string word = "e";
        for (const auto& e : *events) word += (word.size() > 1 ? "," : "") + json::serialize(e.payload);
        words.push_back(word);
      } else if (const std::string answer = "window.__KALIO_INTERNALS__.runCallback(11,"; script.starts_with(answer)) {
        auto value = json::parse(script.substr(answer.size(), script.size() - answer.size() - 1));
        words.push_back("a" + (value.is_string() ? std::string(value.as_string()) : json::serialize(value)));
      } else {
        words.push_back(script);
      }
    }
    return words;
  }

  std::optional<BusyPage> page;
  std::shared_ptr<fakes::FakeBackend::Shared> shared;
  std::shared_ptr<AppCore> core;
};

TEST_F(SlowPage, ScriptsKeepTheirOrderAndEventsJoinWhileThePageIsBusy) {
  struct Case {
    const char* what;
    const char* steps;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"a lone event goes out at once", "e0 d", {"e0"}},
      {"events emitted while the page is busy join one delivery",
       "e0 d e1 d e2 d =1 f e3 d f e4 d f",
       {"e0", "e1,2", "e3", "e4"}},
      {"an answer keeps its place between waiting events", "e0 d e1 d a9 e2 d =1 f", {"e0", "e1", "a9", "e2"}},
      {"an answer given on the main thread waits for events emitted before it", "e0 a9 =0 d f", {"e0", "a9"}},
      {"a task posted in between keeps its place between the events", "e0 d e1 p5 e2 d f", {"e0", "e1,5,2", "anull"}},
      {"the page's own emit answers, then joins the waiting events", "e0 d e1 d s5 f", {"e0", "e1", "anull", "e5"}},
      {"the next delivery waits until the page is done with every script sent before it",
       "e0 d e1 d a9 f e2 d f =3 f",
       {"e0", "e1", "a9", "e2"}},
      {"scripts that waited go out together, each in an evaluation of its own", "a1 a2 a3 =1 f =3", {"a1", "a2", "a3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    run(c.steps);
    EXPECT_EQ(seen(), c.seen) << c.steps;
  }
}

TEST_F(SlowPage, AReloadDropsWhatWaitsAndStopsWaitingForTheOldPage) {
  run("e0 d e1 d");
  shared->callbacks.on_page_load("main");
  listen();  // the new page's first call is answered at once
  run("e2 d =2");
  // The old page's evaluation ending does not let the new page's next delivery overtake.
  run("f =2 f");
  EXPECT_EQ(seen(), (std::vector<std::string>{"e0", "a2", "e2"}));
}

TEST_F(SlowPage, NothingGoesToAWindowThatIsGone) {
  run("e0 d e1 d a9");
  shared->callbacks.on_window_event("main", WindowEventKind::Destroyed);
  run("f e2 d");
  EXPECT_FALSE(shared->finish_evaluation());
  EXPECT_EQ(seen(), std::vector<std::string>{"e0"});
}

TEST_F(SlowPage, EventsThatWaitedGoInEvaluationsOfBoundedSize) {
  run("e0 d");
  const std::string big(100 * 1024, 'x');
  for (int n = 1; n <= 6; ++n) core->emit_to("main", "ping", json::array{n, json::string(big)});
  run("d f");
  ASSERT_GE(shared->scripts.size(), 3u);
  std::vector<json::value> order;
  for (std::size_t i = 1; i < shared->scripts.size(); ++i) {
    const auto& script = shared->scripts[i].second;
    EXPECT_LT(script.size(), 256 * 1024 + big.size() + 1024) << "evaluation " << i;
    const auto events = delivered_events(script);
    ASSERT_TRUE(events) << "evaluation " << i;
    for (const auto& e : *events) order.push_back(e.payload.as_array()[0]);
  }
  EXPECT_EQ(order, (std::vector<json::value>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
