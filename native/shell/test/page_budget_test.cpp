// What waits for a busy page is held to the window's budget: producers that ask for room wait
// while it is full and go on once the page has taken enough, or once the page or the window is
// gone. A backend whose evaluations are done only when the test says so plays the busy page.
#include "core/page_budget.hpp"
#include "busy_page.hpp"
#include "delivered_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace kestrolune::shell;
using kestrolune::shell::testing::BusyPage;
using kestrolune::shell::testing::delivered_events;
namespace json = boost::json;

constexpr std::size_t budget = 1000;

// Answers with as many bytes, or as long a text, as asked.
class LargeAnswers final : public Plugin {
 public:
  std::string name() const override { return "large"; }
  bool handle_command(const std::string& command, Invoke& invoke) override {
    const auto size = invoke.arg<std::size_t>("size");
    if (command == "bytes") invoke.resolve_bytes(std::vector<std::uint8_t>(size, 7));
    else if (command == "text") invoke.resolve(json::value(std::string(size, 't')));
    else return false;
    return true;
  }
};

// A producer's wait for room, as the local servers wait.
class Waiter {
 public:
  explicit Waiter(AppCore& core) {
    core.when_page_has_room("main", [ran = ran_] { ran->set_value(); });
  }
  bool ran() { return done_.wait_for(std::chrono::seconds(5)) == std::future_status::ready; }
  bool still_waits() { return done_.wait_for(std::chrono::seconds(0)) != std::future_status::ready; }

 private:
  std::shared_ptr<std::promise<void>> ran_ = std::make_shared<std::promise<void>>();
  std::future<void> done_ = ran_->get_future();
};

class PageBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellConfig config;
    config.page_budget = budget;
    page.emplace(config, std::make_unique<LargeAnswers>());
    shared = page->shared;
    core = page->core;
  }

  void page_call(const std::string& cmd, json::object payload) {
    page->call(cmd, std::move(payload));
    shared->run_posted_tasks();
  }
  void listen() {
    page->listen();
    shared->run_posted_tasks();
  }
  // An event of about 400 bytes, handed to the main thread.
  void emit(int n) {
    core->emit_to("main", "ping", json::array{n, std::string(400, 'x')});
    shared->run_posted_tasks();
  }
  bool has_room() { return core->page_has_room("main"); }

  // The numbers of the events each evaluation delivered; "-" for any other script.
  std::vector<std::string> seen() const {
    std::vector<std::string> words;
    for (const auto& [label, script] : shared->scripts) {
      std::string word;
      if (auto events = delivered_events(script)) {
        for (const auto& e : *events) word += (word.empty() ? "" : ",") + json::serialize(e.payload.as_array()[0]);
      }
      words.push_back(word.empty() ? "-" : word);
    }
    return words;
  }

  std::optional<BusyPage> page;
  std::shared_ptr<fakes::FakeBackend::Shared> shared;
  std::shared_ptr<AppCore> core;
};

TEST_F(PageBudgetTest, ProducersWaitWhileThePageHasItsFillAndGoOnOnceItHasTakenEnough) {
  emit(0);  // the page runs it
  EXPECT_TRUE(has_room());
  emit(1);
  emit(2);  // with the one the page runs, more than the budget waits
  EXPECT_FALSE(has_room());
  Waiter waiter(*core);
  EXPECT_TRUE(waiter.still_waits());

  ASSERT_TRUE(shared->finish_evaluation());  // the page has taken event 0; 1 and 2 go now
  EXPECT_TRUE(waiter.ran());
  EXPECT_TRUE(has_room());
  emit(3);
  ASSERT_TRUE(shared->finish_evaluation());
  ASSERT_TRUE(shared->finish_evaluation());
  EXPECT_EQ(seen(), (std::vector<std::string>{"0", "1,2", "3"}));
  EXPECT_TRUE(has_room());
}

TEST_F(PageBudgetTest, AnswersCountUntilThePageHasRunThem) {
  page_call("plugin:large|text", {{"size", budget}});
  EXPECT_FALSE(has_room());
  Waiter waiter(*core);
  ASSERT_TRUE(shared->finish_evaluation());
  EXPECT_TRUE(waiter.ran());
  EXPECT_TRUE(has_room());
}

TEST_F(PageBudgetTest, AnswerPartsAreMadeAFewAtATimeAsThePageTakesThem) {
  const std::size_t part = 1024 * 1024;
  const std::size_t size = 24 * part + 5;
  page_call("plugin:large|bytes", {{"size", size}});
  // Parts are made only as the page takes those before: never more than a few megabytes of
  // Base64 at once, not the whole answer's.
  std::size_t rounds = 0;
  std::size_t joined = 0;
  for (std::size_t taken = 0; taken < shared->scripts.size(); ++rounds) {
    const std::size_t sent = shared->scripts.size();
    std::size_t made = 0;
    for (std::size_t i = taken; i < sent; ++i) made += shared->scripts[i].second.size();
    EXPECT_LT(made, 6 * part) << "round " << rounds;
    if (made >= budget) {
      EXPECT_FALSE(has_room()) << "parts count until the page has run them";
    }
    for (; taken < sent; ++taken) {
      // Each part starts where the one before ended.
      const std::string head = "window.__KALIO_INTERNALS__.bytesPart(11," + std::to_string(joined) + ",";
      if (shared->scripts[taken].second.starts_with(head)) joined += std::min(part, size - joined);
      ASSERT_TRUE(shared->finish_evaluation());
    }
  }
  EXPECT_GT(rounds, 2u);
  EXPECT_EQ(joined, size) << "every part, in order";
  EXPECT_EQ(shared->scripts.back().second,
            "window.__KALIO_INTERNALS__.runCallback(11,window.__KALIO_INTERNALS__.bytesTake(11))");
  EXPECT_TRUE(has_room());
}

TEST_F(PageBudgetTest, EventsAfterAnAnswerInPartsKeepTheirPlace) {
  page_call("plugin:large|bytes", {{"size", 2 * 1024 * 1024}});
  emit(1);
  while (shared->finish_evaluation()) {
  }
  const auto words = seen();
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words.back(), "1");
}

TEST_F(PageBudgetTest, AReloadOrAClosedWindowLetsWaitingProducersGo) {
  emit(0);
  emit(1);
  emit(2);
  Waiter before_reload(*core);
  shared->callbacks.on_page_load("main");
  // What waited for the old page is dropped with it.
  EXPECT_TRUE(before_reload.ran());
  EXPECT_TRUE(has_room());

  listen();
  emit(3);
  emit(4);
  emit(5);
  ASSERT_FALSE(has_room());
  Waiter before_close(*core);
  shared->callbacks.on_window_event("main", WindowEventKind::Destroyed);
  EXPECT_TRUE(before_close.ran());
  EXPECT_TRUE(has_room());
}

TEST_F(PageBudgetTest, EventsNoPageListensToGiveTheirBytesBack) {
  for (int n = 0; n < 5; ++n) core->emit_to("main", "nobody", json::string(400, 'x'));
  EXPECT_FALSE(has_room());
  shared->run_posted_tasks();
  EXPECT_TRUE(has_room());
  EXPECT_TRUE(shared->scripts.empty());
}

TEST_F(PageBudgetTest, RoomClaimedForAnEventBecomesItsChargeOrComesBackUnused) {
  const std::size_t claimed = budget - 100;
  auto claim = core->try_claim_page_room("main", claimed);
  ASSERT_TRUE(claim);
  EXPECT_TRUE(has_room());
  // The event is counted once, at its own size, not on top of its claim (that would fill the page).
  core->emit_to("main", "ping", json::array{0, std::string(400, 'x')}, std::move(*claim));
  shared->run_posted_tasks();
  EXPECT_TRUE(has_room());
  emit(1);
  emit(2);
  ASSERT_FALSE(has_room());
  EXPECT_FALSE(core->try_claim_page_room("main", 1)) << "no room, nothing claimed";

  while (shared->finish_evaluation()) {
  }
  EXPECT_EQ(seen(), (std::vector<std::string>{"0", "1,2"}));
  // A claim dropped unused gives its room back, and wakes who waits for it.
  auto unused = core->try_claim_page_room("main", budget);
  ASSERT_TRUE(unused);
  Waiter waiter(*core);
  EXPECT_TRUE(waiter.still_waits());
  unused.reset();
  EXPECT_TRUE(waiter.ran());
  EXPECT_TRUE(has_room());
}

// Producers that claim room for an item each before they send it, as the local servers'
// subscriptions do, and wait for room again when a claim is refused. The page making room wakes
// them all at once, and they send only after each has looked: the moment at which producers
// that only asked whether there was room would all have seen some.
class ClaimingProducers {
 public:
  static constexpr std::size_t item = 400;

  ClaimingProducers(std::shared_ptr<PageAccount> account, int count) : account_(std::move(account)) {
    for (int p = 0; p < count; ++p) wait();
  }

  // The page takes the oldest item waiting for it; the producers woken then send. False when
  // nothing waited for the page.
  bool page_takes_one() {
    if (waiting_.empty()) return false;
    auto taken = std::move(waiting_.front());
    waiting_.pop_front();
    taken.release();
    send_claimed();
    return true;
  }
  void page_takes(PageCharge fill) {
    fill.release();
    send_claimed();
  }
  std::size_t sent() const { return sent_; }
  std::size_t most_held() const { return most_held_; }

 private:
  void wait() {
    account_->when_room([this] {
      if (auto claim = account_->try_charge(item)) claimed_.push_back(std::move(*claim));
      else wait();
    });
  }
  void send_claimed() {
    for (auto& claim : claimed_) {
      // The item's own size counted in place of what was claimed, as when an event is emitted.
      waiting_.push_back(account_->charge(item, std::move(claim)));
      most_held_ = std::max(most_held_, account_->held());
      ++sent_;
    }
    claimed_.clear();
  }

  std::shared_ptr<PageAccount> account_;
  std::vector<PageCharge> claimed_;
  std::deque<PageCharge> waiting_;  // what the page has still to take, oldest first
  std::size_t sent_ = 0;
  std::size_t most_held_ = 0;
};

// However many producers are woken by the same room, the account passes its limit by one item
// at most, and every producer gets its item out as the page takes what waits.
TEST(PageAccountTest, ProducersWokenTogetherPassTheLimitByOneItemAtMost) {
  constexpr std::size_t producers = 16;
  auto account = std::make_shared<PageAccount>(budget);
  auto fill = account->charge(budget);
  ClaimingProducers claiming(account, producers);
  EXPECT_EQ(claiming.sent(), 0u) << "nothing is sent while the page is full";

  claiming.page_takes(std::move(fill));
  EXPECT_GT(claiming.sent(), 0u);
  while (claiming.page_takes_one()) {
  }
  EXPECT_LT(claiming.most_held(), budget + ClaimingProducers::item);
  EXPECT_EQ(claiming.sent(), producers) << "no producer is left waiting";
  EXPECT_EQ(account->held(), 0u);
}

// A producer whose wake-up fails (its runtime is ending, say) must not keep the others waiting.
TEST(PageAccountTest, AWakeUpThatThrowsLeavesNoOtherProducerWaiting) {
  struct Case {
    const char* how;
    void (*make_room)(PageAccount&, PageCharge&);
  };
  const Case cases[] = {
      {"the page took what waited", [](PageAccount&, PageCharge& fill) { fill.release(); }},
      {"the window is gone", [](PageAccount& account, PageCharge&) { EXPECT_ANY_THROW(account.close()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    auto account = std::make_shared<PageAccount>(budget);
    auto fill = account->charge(budget);
    std::vector<int> woken;
    account->when_room([&] { woken.push_back(0); });
    account->when_room([&] {
      woken.push_back(1);
      throw std::runtime_error("cannot go on");
    });
    account->when_room([&] { woken.push_back(2); });
    EXPECT_TRUE(woken.empty());
    c.make_room(*account, fill);
    EXPECT_EQ(woken, (std::vector<int>{0, 1, 2}));
    // Nobody is left waiting, and the next wait finds room at once.
    woken.clear();
    account->when_room([&] { woken.push_back(3); });
    EXPECT_EQ(woken, std::vector<int>{3});
  }
}

}  // namespace
