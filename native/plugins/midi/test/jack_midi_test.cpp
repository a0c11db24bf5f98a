// The plugin's logic on RtMidi against a private JACK server whose virtual ports play
// the devices.
#include "jack_isolation.hpp"
#include "jack_server.hpp"
#include "midi_test_support.hpp"

#include "kestrolune/midi/connections.hpp"
#include "kestrolune/midi/port_watcher.hpp"
#include "kestrolune/midi/rtmidi_backend.hpp"
#include "kestrolune/midi/send_rules.hpp"
#include "kestrolune/midi/system_thread.hpp"

#include <gtest/gtest.h>

#include <future>
#include <sstream>

namespace kestrolune::midi::test {
namespace {

constexpr const char* kKeys = "kl-keys:out";   // a device that plays to us
constexpr const char* kSynth = "kl-synth:in";  // a device we play to

std::shared_ptr<MidiBackend> jack_backend() {
  // ALSA stays out so that a developer machine's own ports do not show up.
  return make_rtmidi_backend({.use_alsa = false});
}

std::string failure_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const MidiError& e) {
    return e.what();
  }
  return "";
}

Bytes sysex(std::size_t size, std::uint8_t fill) {
  Bytes message(size, fill);
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}

bool lists_are(const EventRecorder::Event& event, const std::string& json) {
  return event.name == kStateChangeEvent && event.payload == boost::json::parse(json);
}

class JackMidi : public ::testing::Test {
 protected:
  // One server per test process: libjack does not move a process's clients from one
  // server to another reliably. CTest runs every test in a process of its own.
  static void SetUpTestSuite() { server_ = std::make_unique<JackServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  static inline std::unique_ptr<JackServer> server_;
  JackServer& server = *server_;
  std::unique_ptr<VirtualSource> keys = std::make_unique<VirtualSource>("kl-keys", "out");
  std::unique_ptr<VirtualSink> synth = std::make_unique<VirtualSink>("kl-synth", "in");
  EventRecorder events;
  std::ostringstream log;
  MidiConnections connections{jack_backend(), events.sink(), log};

  // How many ports are connected to a device port: each open makes one connection.
  int connections_to(const char* port) {
    auto* p = jack_port_by_name(server.client(), port);
    if (!p) return -1;
    const char** names = jack_port_get_all_connections(server.client(), p);
    int n = 0;
    for (auto** it = names; it && *it; ++it) ++n;
    if (names) jack_free(names);
    return n;
  }
};

TEST_F(JackMidi, ListsTheDevicesButNotItsOwnPorts) {
  auto lists = connections.refresh_ports();
  EXPECT_EQ(lists.inputs, std::vector<std::string>{kKeys});
  EXPECT_EQ(lists.outputs, std::vector<std::string>{kSynth});

  connections.open_input(kKeys);
  connections.open_output(kSynth);
  lists = connections.refresh_ports();
  EXPECT_EQ(lists.inputs, std::vector<std::string>{kKeys});
  EXPECT_EQ(lists.outputs, std::vector<std::string>{kSynth});
}

TEST_F(JackMidi, OpensByExactNameAndOnlyOnce) {
  connections.open_input(kKeys);
  connections.open_input(kKeys);
  EXPECT_EQ(connections_to(kKeys), 1);
  EXPECT_EQ(connections.open_input_names(), std::vector<std::string>{kKeys});

  EXPECT_EQ(failure_of([&] { connections.open_input("KL-KEYS:OUT"); }), kFailedToFindPort);
  EXPECT_EQ(failure_of([&] { connections.open_input("kl-keys:ou"); }), kFailedToFindPort);
  EXPECT_EQ(failure_of([&] { connections.open_output(kKeys); }), kFailedToFindPort);  // wrong direction
  EXPECT_EQ(failure_of([&] { connections.open_input(kSynth); }), kFailedToFindPort);
  EXPECT_NO_THROW(connections.close_input("never opened"));

  connections.close_input(kKeys);
  EXPECT_EQ(connections_to(kKeys), 0);
  EXPECT_TRUE(connections.open_input_names().empty());
}

TEST_F(JackMidi, ForwardsEveryReceivedMessageWhole) {
  connections.open_input(kKeys);
  Bytes long_sysex{0xF0, 0x7D};
  for (int i = 0; i < 300; ++i) long_sysex.push_back(static_cast<std::uint8_t>(i % 128));
  long_sysex.push_back(0xF7);

  const std::vector<Bytes> played = {
      {0x90, 60, 100},  // note on: three bytes
      {0xC3, 5},        // program change: two
      {0xF0, 1, 2, 3, 0xF7},
      long_sysex,
      {0xF8},  // timing clock and active sensing are not filtered
      {0xFE},
      {0xE2, 0, 64},
  };
  for (const auto& m : played) keys->send(m);
  ASSERT_TRUE(events.wait_until([&](auto& e) { return EventRecorder::count(e, kMidiMessageEvent) >= played.size(); }));

  auto received = events.named(kMidiMessageEvent);
  ASSERT_EQ(received.size(), played.size());
  for (std::size_t i = 0; i < played.size(); ++i)
    EXPECT_EQ(received[i].payload, midi_message_payload(kKeys, played[i])) << "message " << i;
  EXPECT_EQ(boost::json::serialize(received[1].payload), R"(["kl-keys:out",[195,5]])");
}

TEST_F(JackMidi, SendsByTheRulesAndLogsOutputConnections) {
  connections.open_output(kSynth);
  connections.open_output(kSynth);  // already open: no second line

  Bytes long_sysex(500, 0x11);
  long_sysex.front() = 0xF0;
  long_sysex.back() = 0xF7;
  struct Case {
    Bytes message;
    std::string failure;
  };
  const Case cases[] = {
      {{}, kEmptyMessage},   {{0x90, 60, 100, 0}, kTooLongMessage},
      {{0x90, 60, 100}, ""}, {{0xC0, 5}, ""},
      {{0xF8}, ""},          {{0xF0, 1, 2, 0xF7}, ""},
      {long_sysex, ""},
  };
  std::vector<Bytes> delivered;
  for (const auto& c : cases) {
    EXPECT_EQ(failure_of([&] { connections.output_send(kSynth, c.message); }), c.failure)
        << "message of " << c.message.size() << " bytes";
    if (c.failure.empty()) delivered.push_back(c.message);
  }
  ASSERT_TRUE(synth->wait_for_count(delivered.size()));
  EXPECT_EQ(synth->received(), delivered);

  EXPECT_EQ(failure_of([&] { connections.output_send("kl-synth:IN", Bytes{0x90, 1, 1}); }), kOutputNotOpen);
  connections.close_output(kSynth);
  connections.close_output("never opened");
  EXPECT_EQ(failure_of([&] { connections.output_send(kSynth, Bytes{0x90, 1, 1}); }), kOutputNotOpen);
  EXPECT_EQ(log.str(),
            "inserting output connection kl-synth:in\n"
            "removing output connection kl-synth:in\n"
            "removing output connection never opened\n");
}

// A JACK output carries one period's MIDI buffer per cycle (512 frames here: 2 KiB). Longer
// system exclusive messages, and bursts of messages that together are longer, still arrive
// whole and in order.
TEST_F(JackMidi, SysexLongerThanACycleCarriesArrivesWhole) {
  ASSERT_EQ(jack_get_buffer_size(server.client()), 512u) << "the server's period is part of the test";
  const std::vector<Bytes> sent = {
      sysex(5002, 0x21), {0x90, 60, 100},   sysex(20000, 0x22), sysex(1500, 0x23),
      sysex(1500, 0x24), sysex(1500, 0x25), {0x80, 60, 0},
  };
  connections.open_output(kSynth);
  for (const auto& message : sent)
    EXPECT_EQ(failure_of([&] { connections.output_send(kSynth, message); }), "") << message.size() << " bytes";
  const auto sizes = [&] {
    std::string text;
    for (auto& m : synth->received()) text += std::to_string(m.size()) + " ";
    return text;
  };
  ASSERT_TRUE(synth->wait_for_count(sent.size()))
      << synth->received().size() << " of " << sent.size() << " arrived: " << sizes();
  const auto received = synth->received();
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i)
    EXPECT_TRUE(received[i] == sent[i]) << "message " << i << ": " << received[i].size() << " bytes, first "
                                        << int(received[i].empty() ? -1 : received[i][0]);
}

// A server that hangs: nothing is reported as sent that it was not given, no message arrives
// in part, every call is answered within the limit, and all works as before once it goes on.
TEST_F(JackMidi, StoppedServerFailsEveryCallInTimeAndDeliversNoPart) {
  const auto in_time = MidiSystemThread::kDefaultLimit + 1s;
  connections.open_output(kSynth);
  const Bytes warm_up = sysex(300, 0x20);
  connections.output_send(kSynth, warm_up);
  ASSERT_TRUE(synth->wait_for_count(1));

  server.pause();
  const auto answer_of = [&](const std::function<void()>& call) {
    return std::async(std::launch::async, [&, call] { return failure_of(call); });
  };
  // A message in pieces waits for a cycle that begins after it; one short enough for a cycle
  // goes out while the server was seen running within the last two cycles (the long send's
  // wait has passed those by the time the others come).
  auto long_send = answer_of([&] { connections.output_send(kSynth, sysex(65536, 0x31)); });
  ASSERT_EQ(long_send.wait_for(in_time), std::future_status::ready);
  EXPECT_EQ(long_send.get(), kSystemNotAnswering);
  auto medium_send = answer_of([&] { connections.output_send(kSynth, sysex(5002, 0x32)); });
  auto short_send = answer_of([&] { connections.output_send(kSynth, Bytes{0x90, 60, 100}); });
  for (auto* answer : {&medium_send, &short_send}) {
    ASSERT_EQ(answer->wait_for(in_time), std::future_status::ready);
    EXPECT_EQ(answer->get(), kSystemNotAnswering);
  }
  // Opening reaches the server itself, which holds the call: the caller is answered, and so
  // are the calls after it.
  auto open = answer_of([&] { connections.open_input(kKeys); });
  ASSERT_EQ(open.wait_for(in_time), std::future_status::ready);
  EXPECT_EQ(open.get(), kSystemNotAnswering);
  auto list = answer_of([&] { connections.refresh_ports(); });
  auto close = answer_of([&] { connections.close_output(kSynth); });
  for (auto* answer : {&list, &close}) {
    ASSERT_EQ(answer->wait_for(in_time), std::future_status::ready);
    EXPECT_EQ(answer->get(), kSystemNotAnswering);
  }

  server.resume();
  // The held open goes on by itself; the calls after it were dropped, the output is still open.
  // A server that has gone on may take a moment before its clients carry messages again: a
  // probe note is sent until one arrives. Whatever a stalled send had left behind would arrive
  // before it; nothing but the warm-up and probe notes may come first.
  const Bytes probe{0x80, 60, 0};
  for (auto until = std::chrono::steady_clock::now() + 15s;
       synth->received().size() < 2 && std::chrono::steady_clock::now() < until;)
    if (failure_of([&] { connections.output_send(kSynth, probe); }).empty()) synth->wait_for_count(2, 100ms);
  ASSERT_GE(synth->received().size(), 2u) << "no probe note arrived";
  const Bytes after = sysex(5002, 0x33);
  connections.output_send(kSynth, after);
  // Probe notes still on their way arrive first.
  for (std::size_t n = synth->received().size() + 1; synth->wait_for_count(n) && synth->received().back() != after;)
    n = synth->received().size() + 1;
  ASSERT_TRUE(synth->received().back() == after) << synth->received().back().size() << " bytes came last";
  const auto received = synth->received();
  EXPECT_EQ(received.front(), warm_up);
  for (std::size_t i = 1; i + 1 < received.size(); ++i)
    EXPECT_TRUE(received[i] == probe) << "message " << i << " of " << received[i].size() << " bytes";
  connections.open_input(kKeys);
  keys->send({0x90, 64, 90});
  ASSERT_TRUE(events.wait_until([](auto& e) { return EventRecorder::count(e, kMidiMessageEvent) >= 1; }));
}

TEST_F(JackMidi, DeviceUnpluggedAndPluggedBackIsOpenedAfresh) {
  const auto period = std::chrono::milliseconds(100);
  {
    PortWatcher watcher(connections, events.sink(), period);
    connections.open_input(kKeys);
    connections.open_output(kSynth);

    keys.reset();
    synth.reset();
    ASSERT_TRUE(
        events.wait_until([](auto& e) { return !e.empty() && lists_are(e.back(), R"({"inputs":[],"outputs":[]})"); }));
    EXPECT_TRUE(connections.open_input_names().empty());
    EXPECT_TRUE(connections.open_output_names().empty());

    std::this_thread::sleep_for(period * 2);  // stay away longer than a watcher period
    keys = std::make_unique<VirtualSource>("kl-keys", "out");
    synth = std::make_unique<VirtualSink>("kl-synth", "in");
    ASSERT_TRUE(events.wait_until([](auto& e) {
      return !e.empty() && lists_are(e.back(), R"({"inputs":["kl-keys:out"],"outputs":["kl-synth:in"]})");
    }));

    connections.open_input(kKeys);
    connections.open_output(kSynth);
    keys->send({0x90, 64, 90});
    connections.output_send(kSynth, Bytes{0x80, 64, 0});
    ASSERT_TRUE(events.wait_until([](auto& e) { return EventRecorder::count(e, kMidiMessageEvent) >= 1; }));
    ASSERT_TRUE(synth->wait_for_count(1));
  }
  EXPECT_EQ(events.named(kMidiMessageEvent).front().payload, midi_message_payload(kKeys, Bytes{0x90, 64, 90}));
  EXPECT_EQ(synth->received(), (std::vector<Bytes>{{0x80, 64, 0}}));
  EXPECT_EQ(log.str(),
            "inserting output connection kl-synth:in\n"
            "removing output connection kl-synth:in\n"
            "inserting output connection kl-synth:in\n");
}

TEST(MidiWithoutASystem, ReportsNoPortsAndPrintsNothing) {
  isolate_from_shared_jack_state();
  ::setenv("JACK_DEFAULT_SERVER", "kl-midi-test-no-such-server", 1);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EventRecorder events;
  std::ostringstream log;
  {
    MidiConnections connections(make_rtmidi_backend(), events.sink(), log);
    {
      PortWatcher watcher(connections, events.sink(), std::chrono::milliseconds(20));
      ASSERT_TRUE(events.wait_until([](auto& e) { return EventRecorder::count(e, kStateChangeEvent) >= 3; }));
    }
    EXPECT_EQ(failure_of([&] { connections.open_input("Keys"); }), kFailedToFindPort);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (auto& event : events.named(kStateChangeEvent))
    EXPECT_EQ(boost::json::serialize(event.payload), R"({"inputs":[],"outputs":[]})");
}

}  // namespace
}  // namespace kestrolune::midi::test
