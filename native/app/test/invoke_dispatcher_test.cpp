/*
 * Tests app::invoke_handler. Names other than the HTTP commands are refused with a fixed message,
 * the HTTP command names are accepted, and each accepted command is traced by two spans. The span
 * tests run the handler against an AppCore on a fake backend, with HTTP state managed as the real
 * setup does. Spans are recorded through RecordingSubscriber once trace() has made it the
 * application's subscriber. call() waits on a promise because a command's answer arrives from the
 * shell's runtime, and TearDown waits for that runtime to let go of the core.
 */
#include "invoke_dispatcher.hpp"

#include "app_core.hpp"
#include "fake_backend.hpp"
#include "kestrolune/common/tracing.hpp"
#include "kestrolune/http/http_state.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace {

namespace tracing = kestrolune::tracing;
using kestrolune::shell::Invoke;
using kestrolune::shell::InvokeAnswer;

// Builds an Invoke without an application handle and expects the answer to be set before
// invoke_handler returns; a missing answer fails the test and yields a default InvokeAnswer.
InvokeAnswer dispatch(const std::string& name) {
  std::optional<InvokeAnswer> answer;
  kestrolune::app::invoke_handler(Invoke(name, {}, "main", [&](InvokeAnswer a) { answer = std::move(a); }));
  EXPECT_TRUE(answer.has_value()) << name;
  return answer.value_or(InvokeAnswer{});
}

TEST(InvokeDispatcher, RefusesEveryNameButTheHttpCommandsExactly) {
  // Case and blanks matter: the empty name gives two blanks in a row.
  for (const std::string name : {"Fetch", "", "fetch ", "FETCH_SEND", "plugin", "fetch_body"}) {
    auto answer = dispatch(name);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, boost::json::value("command " + name + " not found"));
  }
}

// Without an application, the HTTP commands still answer at once with a string, which must differ
// from the refusal text.
TEST(InvokeDispatcher, KnowsTheHttpCommands) {
  for (const std::string name :
       {"fetch", "fetch_send", "fetch_cancel", "fetch_read_body", "fetch_read_body_part", "fetch_cancel_body"}) {
    auto answer = dispatch(name);
    ASSERT_TRUE(answer.value.is_string());
    EXPECT_NE(std::string(answer.value.as_string()), "command " + name + " not found");
  }
}

// Records every span that is entered and left, for the tests only.
class RecordingSubscriber final : public tracing::Subscriber {
 public:
  struct Entered {
    std::uint64_t id;
    tracing::SpanData span;
  };

  // Ids start at 1 and grow by one per span, so the two commands in the span test enter spans 1 to
  // 4. The lock is needed because run spans are entered and left by the command's coroutine, which
  // may run off the test thread.
  std::uint64_t enter(const tracing::SpanData& span) override {
    std::lock_guard lock(mutex_);
    entered_.push_back({++last_id_, span});
    return last_id_;
  }
  void exit(std::uint64_t id) override {
    std::lock_guard lock(mutex_);
    exited_.push_back(id);
  }

  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entered_) out.push_back(e.span.name);
    return out;
  }
  std::vector<Entered> entered() const {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  std::vector<std::uint64_t> exited() const {
    std::lock_guard lock(mutex_);
    return exited_;
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t last_id_ = 0;
  std::vector<Entered> entered_;
  std::vector<std::uint64_t> exited_;
};

class CommandSpans : public ::testing::Test {
 protected:
  void SetUp() override {
    core = std::make_shared<kestrolune::shell::AppCore>(
        std::make_unique<kestrolune::shell::fakes::FakeBackend>(
            std::make_shared<kestrolune::shell::fakes::FakeBackend::Shared>()),
        kestrolune::shell::ShellConfig{});
    core->start(nullptr);
    core->handle().manage(kestrolune::http::new_http_state());
  }
  void TearDown() override {
    // A finished command's coroutine may still hold the application for a moment.
    for (int i = 0; i < 5000 && core.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Registered under the base type, since the handler looks its subscriber up by
  // tracing::Subscriber.
  void trace() { core->handle().manage(std::static_pointer_cast<tracing::Subscriber>(subscriber)); }

  InvokeAnswer call(const std::string& name, boost::json::object args) {
    std::promise<InvokeAnswer> answer;
    kestrolune::app::invoke_handler(Invoke(
        name, std::move(args), "main", [&](InvokeAnswer a) { answer.set_value(std::move(a)); }, core->handle()));
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << name;
    return future.get();
  }
  // The run span is left after the answer, when the command's coroutine ends.
  void wait_for_exits(std::size_t count) {
    for (int i = 0; i < 5000 && subscriber->exited().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::shared_ptr<kestrolune::shell::AppCore> core;
  std::shared_ptr<RecordingSubscriber> subscriber = std::make_shared<RecordingSubscriber>();
};

const boost::json::object data_url_fetch{{"method", "GET"}, {"url", "data:,Hi"}, {"headers", boost::json::array{}}};

TEST_F(CommandSpans, EachCommandRunsInsideItsHandlerAndRunSpans) {
  trace();
  ASSERT_TRUE(call("fetch", data_url_fetch).ok);
  EXPECT_FALSE(call("fetch_send", {{"rid", 7}}).ok);  // failed commands are traced alike
  wait_for_exits(4);

  EXPECT_EQ(subscriber->names(), (std::vector<std::string>{"ipc::request::handler", "ipc::request::run",
                                                           "ipc::request::handler", "ipc::request::run"}));
  const auto entered = subscriber->entered();
  // Entries come in handler/run pairs: pair 0 is fetch with ids 1 and 2, pair 1 is fetch_send with
  // ids 3 and 4. Each run span's parent is its handler's id.
  for (std::size_t i = 0; i < entered.size(); i += 2) {
    const auto& handler = entered[i];
    const auto& run = entered[i + 1];
    ASSERT_EQ(handler.span.fields.size(), 5u);
    const auto& f = handler.span.fields;
    EXPECT_EQ(f[0].name, "cmd");
    EXPECT_EQ(std::get<std::string>(f[0].value), i == 0 ? "fetch" : "fetch_send");
    EXPECT_EQ(f[1].name, "kind");
    EXPECT_EQ(std::get<std::string>(f[1].value), "async");
    EXPECT_EQ(f[2].name, "loc.line");
    EXPECT_GT(std::get<std::int64_t>(f[2].value), 0);
    EXPECT_EQ(f[3].name, "loc.col");
    EXPECT_EQ(f[4].name, "is_internal");
    EXPECT_FALSE(std::get<bool>(f[4].value));
    EXPECT_FALSE(handler.span.parent);
    EXPECT_EQ(run.span.parent, handler.id);
    EXPECT_TRUE(run.span.fields.empty());
  }
  auto exited = subscriber->exited();
  // Sorted because the run spans are left when the coroutines end, so the order of exits is not
  // fixed.
  std::sort(exited.begin(), exited.end());
  EXPECT_EQ(exited, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST_F(CommandSpans, NothingIsTracedWithoutASubscriberNorForRefusedNames) {
  // With no subscriber managed, this command runs untraced, and managing one afterwards does not
  // reach its spans. A refused name is never traced, so nothing is recorded at all.
  EXPECT_EQ(call("fetch", data_url_fetch).value, boost::json::value(0));
  trace();
  EXPECT_FALSE(call("Fetch", {}).ok);
  EXPECT_TRUE(subscriber->names().empty());
}

}  // namespace
