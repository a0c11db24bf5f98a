#include "kestrolune/kb_mouse/commands.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kestrolune::kb_mouse;
using Clock = std::chrono::steady_clock;

namespace {

struct Injected {
  std::string what;  // "press"/"release" + key or button
  Clock::time_point at;
};

// Records what would be injected, as the real backend would see it: keys that cannot
// be injected never reach it.
class FakeInjector final : public InputInjector {
 public:
  std::vector<Injected> log;
  std::optional<CursorPosition> position = CursorPosition{0, 0};
  bool can_place = true;

  void press_key(const Key& key) override { note("press ", key); }
  void release_key(const Key& key) override { note("release ", key); }
  void press_button(const Button& b) override { log.push_back({"press " + describe(b), Clock::now()}); }
  void release_button(const Button& b) override { log.push_back({"release " + describe(b), Clock::now()}); }
  std::optional<CursorPosition> cursor_position() override { return position; }
  void set_cursor_position(CursorPosition p) override {
    if (!can_place) throw std::runtime_error("cannot place");
    position = p;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& i : log) out.push_back(i.what);
    return out;
  }

 private:
  void note(const char* verb, const Key& key) {
    if (!code_to_inject(key)) return;
    log.push_back({verb + std::string(key.name() ? key_name_text(*key.name()) : "Unknown"), Clock::now()});
  }
  static std::string describe(const Button& b) {
    if (b.extra()) return "X" + std::to_string(b.extra()->number);
    return *b.standard() == StandardButton::Left ? "Left" : *b.standard() == StandardButton::Right ? "Right" : "Middle";
  }
};

template <class Awaitable>
Clock::duration run(Awaitable awaitable) {
  boost::asio::io_context io;
  auto started = Clock::now();
  auto done = boost::asio::co_spawn(io, std::move(awaitable), boost::asio::use_future);
  io.run();
  done.get();
  return Clock::now() - started;
}

}  // namespace

TEST(SimulateKeys, PressesInOrderHoldsThenReleasesInTheSameOrder) {
  auto injector = std::make_shared<FakeInjector>();
  run(simulate_keys(injector, {KeyName::ControlLeft, KeyName::KeyC}, 50));
  ASSERT_EQ(injector->names(),
            (std::vector<std::string>{"press ControlLeft", "press KeyC", "release ControlLeft", "release KeyC"}));
  EXPECT_GE(injector->log[2].at - injector->log[1].at, std::chrono::milliseconds(50));
}

TEST(SimulateKeys, KeysThatCannotBeInjectedAreSkipped) {
  auto injector = std::make_shared<FakeInjector>();
  run(simulate_keys(injector, {KeyName::Function, KeyName::KeyA, UnknownKey{0x10000}}, 0));
  EXPECT_EQ(injector->names(), (std::vector<std::string>{"press KeyA", "release KeyA"}));
}

TEST(SimulateKeys, EmptyListStillWaitsTheHold) {
  auto injector = std::make_shared<FakeInjector>();
  EXPECT_GE(run(simulate_keys(injector, {}, 30)), std::chrono::milliseconds(30));
  EXPECT_TRUE(injector->log.empty());
}

TEST(SimulateKeys, OverlappingCallsInterleaveOnOneThread) {
  // The hold must not block the thread: two calls on one io_context overlap.
  auto injector = std::make_shared<FakeInjector>();
  boost::asio::io_context io;
  auto a = boost::asio::co_spawn(io, simulate_keys(injector, {KeyName::KeyA}, 60), boost::asio::use_future);
  auto b = boost::asio::co_spawn(io, simulate_keys(injector, {KeyName::KeyB}, 10), boost::asio::use_future);
  io.run();
  a.get();
  b.get();
  EXPECT_EQ(injector->names(), (std::vector<std::string>{"press KeyA", "press KeyB", "release KeyB", "release KeyA"}));
}

TEST(SimulateMouse, PressHoldRelease) {
  auto injector = std::make_shared<FakeInjector>();
  run(simulate_mouse(injector, StandardButton::Right, 20));
  ASSERT_EQ(injector->names(), (std::vector<std::string>{"press Right", "release Right"}));
  EXPECT_GE(injector->log[1].at - injector->log[0].at, std::chrono::milliseconds(20));
}

TEST(SetMousePosition, AbsoluteAndRelative) {
  struct Case {
    std::optional<CursorPosition> start;
    std::int32_t x, y;
    bool absolute;
    CursorPosition expected;
  };
  for (const auto& c : {
           Case{CursorPosition{5, 5}, 100, 200, true, {100, 200}},
           Case{CursorPosition{100, 200}, 10, -5, false, {110, 195}},
           Case{std::nullopt, 10, -5, false, {10, -5}},  // unreadable position counts as (0, 0)
           Case{CursorPosition{INT32_MAX, INT32_MIN}, 1, -1, false, {INT32_MIN, INT32_MAX}},  // 32-bit wrap
       }) {
    FakeInjector injector;
    injector.position = c.start;
    set_mouse_position(injector, c.x, c.y, c.absolute);
    EXPECT_EQ(injector.position, c.expected) << c.x << "," << c.y << " absolute " << c.absolute;
  }
}

TEST(SetMousePosition, FailsWhenTheCursorCannotBePlaced) {
  FakeInjector injector;
  injector.can_place = false;
  EXPECT_THROW(set_mouse_position(injector, 1, 1, true), std::runtime_error);
}
