// The plugin's logic against a backend the test controls: what the watcher reports,
// what it prunes, and that no failure leaves the lock held.
#include "midi_fake_backend.hpp"
#include "midi_test_support.hpp"

#include "kestrolune/midi/connections.hpp"
#include "kestrolune/midi/port_watcher.hpp"
#include "kestrolune/midi/send_rules.hpp"
#include "kestrolune/midi/system_thread.hpp"

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kestrolune::midi::test {
namespace {

// The connections object is declared last because its initializer uses the backend, the recorder
// and the log, which must already be built.
struct Plugin {
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  EventRecorder events;
  std::ostringstream log;
  MidiConnections connections{backend, events.sink(), log};
};

TEST(MidiWatcher, SkipsOnlyTheUnreadableNamesAndReportsEveryCycle) {
  Plugin p;
  p.backend->inputs = {"Keys", std::nullopt, "Pads"};
  p.backend->outputs = {std::nullopt, "Synth"};
  {
    PortWatcher watcher(p.connections, p.events.sink(), std::chrono::milliseconds(20));
    // Three state-change events show that the watcher has run at least three cycles at its 20 ms
    // period before it is destroyed.
    ASSERT_TRUE(p.events.wait_until([](auto& e) { return EventRecorder::count(e, kStateChangeEvent) >= 3; }));
  }
  auto expected = boost::json::parse(R"({"inputs":["Keys","Pads"],"outputs":["Synth"]})");
  // Every event, not only the last, must leave out the null names, and the readable ones must keep
  // their order.
  for (auto& event : p.events.named(kStateChangeEvent)) EXPECT_EQ(event.payload, expected);
}

TEST(MidiWatcher, ClosesConnectionsWhosePortsHaveGone) {
  Plugin p;
  p.backend->inputs = {"Keys", "Pads"};
  p.backend->outputs = {"Synth", "Drums"};
  p.connections.open_input("Keys");
  p.connections.open_input("Pads");
  p.connections.open_output("Synth");
  p.connections.open_output("Drums");

  p.backend->inputs = {"Pads"};
  p.backend->outputs = {"Drums"};
  // After the backend loses Keys and Synth, one refresh must close both of those connections and
  // keep the others.
  p.connections.refresh_ports();

  EXPECT_EQ(p.connections.open_input_names(), std::vector<std::string>{"Pads"});
  EXPECT_EQ(p.connections.open_output_names(), std::vector<std::string>{"Drums"});
  // The expected log has lines only for outputs, so opening or closing inputs here adds nothing to
  // it.
  EXPECT_EQ(p.log.str(),
            "inserting output connection Synth\ninserting output connection Drums\n"
            "removing output connection Synth\n");
}

TEST(MidiConnections, NoFailureLeavesTheLockHeldOrTheMapsChanged) {
  Plugin p;
  p.backend->inputs = {"Keys"};
  p.backend->outputs = {"Synth"};
  p.connections.open_output("Synth");

  struct Case {
    const char* what;
    std::function<void()> run;
  };
  // Each case must throw and leave no inputs open and only Synth as an output; "keys" differs from
  // the listed "Keys" only in case.
  const Case cases[] = {
      {"no such input", [&] { p.connections.open_input("keys"); }},
      {"input refused",
       [&] {
         p.backend->fail_open = [] { throw MidiError(kFailedToOpenInput); };
         p.connections.open_input("Keys");
       }},
      {"unexpected backend failure",
       [&] {
         p.backend->fail_open = [] { throw std::runtime_error("device vanished"); };
         p.connections.open_output("Other");
       }},
      {"send refused", [&] { p.connections.output_send("Synth", std::vector<std::uint8_t>{}); }},
      {"output not open",
       [&] {
         // Drums was never opened, so sending to it has no connection to use.
         p.connections.output_send("Drums", std::vector<std::uint8_t>{0x90, 1, 2});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_ANY_THROW(c.run());
    // Another thread must get the lock at once.
    auto other = std::async(std::launch::async, [&] { return p.connections.open_input_names(); });
    // If a failing path had left the lock held, this read on another thread would block and miss
    // the one-second wait.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_TRUE(other.get().empty());
    EXPECT_EQ(p.connections.open_output_names(), std::vector<std::string>{"Synth"});
  }
  // With the failure hook cleared, Keys opens normally, so none of the earlier failures got in its
  // way.
  p.backend->fail_open = nullptr;
  EXPECT_NO_THROW(p.connections.open_input("Keys"));
}

// A MIDI system that holds a call, as a hung JACK server does: its caller and those queued
// behind it are answered when the limit has passed, later callers at once; a call that had
// not started never runs, and all works again once the system lets go.
TEST(MidiConnections, AHeldSystemCallCostsItsCallersOnlyTheLimit) {
  using Clock = std::chrono::steady_clock;
  // With a 200 ms limit, the first two callers must be answered within 600 ms and the later ones
  // within 100 ms.
  constexpr auto limit = std::chrono::milliseconds(200);
  auto backend = std::make_shared<FakeBackend>();
  backend->outputs = {"Synth"};
  EventRecorder events;
  std::ostringstream log;
  // The limit goes in as the fourth argument, where the Plugin helper gets none.
  MidiConnections connections(backend, events.sink(), log, limit);
  connections.open_output("Synth");
  // Returns the error text of a failed send, or an empty string on success, so that results
  // compare as plain strings.
  const auto send = [&](std::uint8_t note) {
    try {
      connections.output_send("Synth", std::vector<std::uint8_t>{0x90, note, 1});
    } catch (const MidiError& e) {
      return std::string(e.what());
    }
    return std::string();
  };

  backend->hold();
  const auto start = Clock::now();
  auto held = std::async(std::launch::async, send, 1);
  backend->await_waiting(1);  // the first call is in the system before the second comes
  auto queued = std::async(std::launch::async, send, 2);
  // The first send fails because its call is held; the second fails because it queued behind a
  // thread that made no progress within the limit.
  EXPECT_EQ(held.get(), kSystemNotAnswering);
  EXPECT_EQ(queued.get(), kSystemNotAnswering);
  EXPECT_LT(Clock::now() - start, limit * 3);

  const auto refused = Clock::now();
  // Once the thread is stalled, a new send and a refresh are refused at once instead of queueing,
  // hence the limit/2 bound.
  EXPECT_EQ(send(3), kSystemNotAnswering);
  EXPECT_THROW(connections.refresh_ports(), MidiError);
  EXPECT_LT(Clock::now() - refused, limit / 2);

  backend->release();
  std::string after = kSystemNotAnswering;
  // Retries for up to five seconds, because the held call must finish on the system thread before
  // new calls are accepted.
  for (auto until = Clock::now() + std::chrono::seconds(5); after == kSystemNotAnswering && Clock::now() < until;)
    after = send(4);
  EXPECT_EQ(after, "");
  // Only notes 1 and 4 reach the backend: note 2 was abandoned before it started, and note 3 was
  // refused before it queued.
  EXPECT_EQ(backend->sent, (std::vector<std::vector<std::uint8_t>>{{0x90, 1, 1}, {0x90, 4, 1}}));
}

}  // namespace
}  // namespace kestrolune::midi::test
