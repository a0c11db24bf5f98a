// The plugin inside the shell (with a fake window system): arguments, replies and events
// as the page sees them.
#include "app_core.hpp"
#include "fake_backend.hpp"  // the shell's
#include "midi_fake_backend.hpp"

#include "kestrolune/midi/midi_plugin.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace kestrolune::midi::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// Each test builds a fresh shell core on the shell's fake window system, with the fake MIDI
// backend listing "Keys" as its input and "Synth" as its output.
class MidiPluginInShell : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lists are set before the plugin is added, so the state-change event in
    // ReportsThePortListsToThePage already carries them.
    midi->inputs = {"Keys"};
    midi->outputs = {"Synth"};
    core = std::make_shared<shell::AppCore>(std::make_unique<shell::fakes::FakeBackend>(shared), shell::ShellConfig{});
    core->add_plugin(make_midi_plugin(midi, log, 20ms));
    core->start(nullptr);
  }

  // Sends a call as the page would and returns the script that answers it.
  std::string call(const std::string& cmd, json::object args) {
    // Callback id 1 answers success and error id 2 answers failure; the resolved and rejected
    // helpers build the scripts for those ids.
    json::object message{{"cmd", cmd}, {"callback", 1}, {"error", 2}, {"payload", std::move(args)}};
    core->on_page_message("main", json::serialize(message));
    // Up to 2000 rounds about 1 ms apart; on timeout it returns "", which fails the comparison
    // instead of hanging the test.
    for (int i = 0; i < 2000; ++i) {
      drain();
      // Only one of the two scripts is expected, so concatenating the two searches yields
      // whichever one was found.
      if (auto answer = find_script("runCallback(1,") + find_script("runCallback(2,"); !answer.empty()) return answer;
      std::this_thread::sleep_for(1ms);
    }
    return "";
  }

  // Takes the first stored script containing the needle and erases it, so a later call cannot
  // match an answer that was already read.
  std::string find_script(const std::string& needle) {
    std::lock_guard lock(shared->mutex);
    for (auto it = shared->scripts.begin(); it != shared->scripts.end(); ++it)
      if (it->second.find(needle) != std::string::npos) {
        auto script = it->second;
        shared->scripts.erase(it);
        return script;
      }
    return "";
  }

  void drain() { shared->run_posted_tasks(); }

  static std::string resolved(const std::string& json_text) {
    return "window.__KALIO_INTERNALS__.runCallback(1," + json_text + ")";
  }
  static std::string rejected(const std::string& json_text) {
    return "window.__KALIO_INTERNALS__.runCallback(2," + json_text + ")";
  }

  std::shared_ptr<FakeBackend> midi = std::make_shared<FakeBackend>();
  std::ostringstream log;
  std::shared_ptr<shell::fakes::FakeBackend::Shared> shared = std::make_shared<shell::fakes::FakeBackend::Shared>();
  std::shared_ptr<shell::AppCore> core;
};

TEST_F(MidiPluginInShell, AnswersNullOrTheFailureText) {
  EXPECT_EQ(call("plugin:midi|open_input", {{"name", "Keys"}}), resolved("null"));
  // Names match case-sensitively: "keys" is refused although "Keys" is listed.
  EXPECT_EQ(call("plugin:midi|open_input", {{"name", "keys"}}), rejected("\"Failed to find port\""));
  EXPECT_EQ(call("plugin:midi|close_input", {{"name", "never"}}), resolved("null"));
  EXPECT_EQ(call("plugin:midi|open_output", {{"name", "Synth"}}), resolved("null"));
  EXPECT_EQ(call("plugin:midi|output_send", {{"name", "Synth"}, {"msg", {145, 60, 127}}}), resolved("null"));
  EXPECT_EQ(call("plugin:midi|output_send", {{"name", "Synth"}, {"msg", json::array{}}}),
            rejected("\"message to be sent must not be empty\""));
  EXPECT_EQ(call("plugin:midi|close_output", {{"name", "Synth"}}), resolved("null"));
  EXPECT_EQ(call("plugin:midi|watch", {}), rejected("\"command watch not found\""));
  // Of the two sends, only the non-empty one reached the backend.
  EXPECT_EQ(midi->sent, (std::vector<std::vector<std::uint8_t>>{{145, 60, 127}}));
  EXPECT_EQ(log.str(), "inserting output connection Synth\nremoving output connection Synth\n");
}

TEST_F(MidiPluginInShell, DeviceCallsNeverRunOnTheMainThread) {
  ASSERT_EQ(call("plugin:midi|open_output", {{"name", "Synth"}}), resolved("null"));
  // The test thread itself runs the posted tasks in drain(), so a different thread id shows that
  // the open ran off the page's thread.
  EXPECT_NE(midi->last_caller(), std::this_thread::get_id());
}

TEST_F(MidiPluginInShell, RefusesBadArgumentsBeforeRunning) {
  ASSERT_EQ(call("plugin:midi|open_output", {{"name", "Synth"}}), resolved("null"));
  // Missing name, a name of the wrong type, a missing message, bytes of 256 and -1, and a string
  // in place of a byte array.
  const std::pair<const char*, json::object> cases[] = {
      {"open_input", {}},
      {"open_input", {{"name", 5}}},
      {"output_send", {{"name", "Synth"}}},
      {"output_send", {{"name", "Synth"}, {"msg", {144, 256, 1}}}},
      {"output_send", {{"name", "Synth"}, {"msg", {144, -1, 1}}}},
      {"output_send", {{"name", "Synth"}, {"msg", "abc"}}},
  };
  for (const auto& [command, args] : cases) {
    auto answer = call(std::string("plugin:midi|") + command, args);
    EXPECT_NE(answer.find("runCallback(2,\"command plugin:midi|"), std::string::npos) << answer;
  }
  // None of the refused sends reached the backend.
  EXPECT_TRUE(midi->sent.empty());
}

TEST_F(MidiPluginInShell, ReportsThePortListsToThePage) {
  // Registers a listener with handler id 9 for the plugin's state-change event through the shell's
  // Event module.
  call("kalio", {{"__kalioModule", "Event"},
                 {"message", {{"cmd", "listen"}, {"event", "plugin:midi:state-change"}, {"handler", 9}}}});
  std::string script;
  for (int i = 0; i < 2000 && script.empty(); ++i) {
    drain();
    script = find_script("d([9,");  // an event call for the listener with handler 9
    if (script.empty()) std::this_thread::sleep_for(1ms);
  }
  EXPECT_NE(script.find(R"(payload:{"inputs":["Keys"],"outputs":["Synth"]})"), std::string::npos) << script;
}

}  // namespace
}  // namespace kestrolune::midi::test
