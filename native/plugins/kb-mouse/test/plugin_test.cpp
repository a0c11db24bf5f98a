// The plugin inside the shell (with a fake window backend): commands as the page invokes
// them, and key events as the page receives them.
#include <gtest/gtest.h>  // before X11 headers, whose macros clash with it

#include "app_core.hpp"
#include "delivered_events.hpp"
#include "fake_backend.hpp"
#include "kestrolune/kb_mouse/kb_mouse_plugin.hpp"
#include "x11_recorder.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace kestrolune::kb_mouse;
using namespace kestrolune::shell;
namespace json = boost::json;
using namespace std::chrono_literals;

class LoggingInjector final : public InputInjector {
 public:
  void press_key(const Key& key) override { note("press " + json::serialize(json::value_from(key))); }
  void release_key(const Key& key) override { note("release " + json::serialize(json::value_from(key))); }
  void press_button(const Button& b) override { note("press " + json::serialize(json::value_from(b))); }
  void release_button(const Button& b) override { note("release " + json::serialize(json::value_from(b))); }
  std::optional<CursorPosition> cursor_position() override { return position; }
  void set_cursor_position(CursorPosition p) override {
    if (!can_place) throw std::runtime_error("cannot set the cursor position");
    position = p;
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex);
    return entries;
  }
  CursorPosition position{50, 50};
  bool can_place = true;

 private:
  void note(std::string s) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(s));
  }
  std::mutex mutex;
  std::vector<std::string> entries;
};

// Hands the plugin's sink to the test, as if the desktop reported keys.
class ScriptedListener final : public KeyListener {
 public:
  void run(KeyEventSink& s) override {
    std::unique_lock lock(mutex);
    sink = &s;
    changed.notify_all();
    changed.wait(lock, [this] { return stopped; });
    sink = nullptr;
  }
  void stop() override {
    std::lock_guard lock(mutex);
    stopped = true;
    changed.notify_all();
  }
  KeyEventSink& wait_for_sink() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return sink != nullptr; });
    return *sink;
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  KeyEventSink* sink = nullptr;
  bool stopped = false;
};

class KbMousePluginTest : public ::testing::Test {
 protected:
  void start(std::shared_ptr<InputInjector> injector, std::shared_ptr<KeyListener> key_listener) {
    listener = key_listener;
    shared = std::make_shared<fakes::FakeBackend::Shared>();
    core = std::make_shared<AppCore>(std::make_unique<fakes::FakeBackend>(shared), ShellConfig{});
    core->add_plugin(make_kb_mouse_plugin(std::move(injector), std::move(key_listener)));
    core->start(nullptr);
  }
  void TearDown() override {
    if (listener) listener->stop();
  }

  // Sends a call as the page would and waits for the script that answers it.
  std::string call(const std::string& cmd, json::object payload) {
    json::object message{{"cmd", cmd}, {"callback", 11}, {"error", 12}, {"payload", payload}};
    const auto before = script_count();
    core->on_page_message("main", json::serialize(message));
    for (int i = 0; i < 3000 && script_count() == before; ++i) {
      drain();
      if (script_count() == before) std::this_thread::sleep_for(1ms);
    }
    return script_count() > before ? shared->scripts.back().second : "";
  }
  std::size_t script_count() {
    drain();
    return shared->scripts.size();
  }
  void drain() { shared->run_posted_tasks(); }
  void listen_on_page(const std::string& event, int handler) {
    call("kalio",
         {{"__kalioModule", "Event"}, {"message", {{"cmd", "listen"}, {"event", event}, {"handler", handler}}}});
  }
  // The payloads delivered to the page for one event name, in order.
  std::vector<std::string> page_payloads(const std::string& event) {
    drain();
    std::vector<std::string> out;
    // Events that were waiting together share one script.
    for (const auto& [label, script] : shared->scripts) {
      for (const auto& delivered : kestrolune::shell::testing::delivered_events(script).value_or(
               std::vector<kestrolune::shell::testing::DeliveredEvent>{}))
        if (delivered.event == event && delivered.window_label == "main")
          out.push_back(boost::json::serialize(delivered.payload));
    }
    return out;
  }

  static std::string resolved(const std::string& json_text) {
    return "window.__KALIO_INTERNALS__.runCallback(11," + json_text + ")";
  }

  std::shared_ptr<fakes::FakeBackend::Shared> shared;
  std::shared_ptr<AppCore> core;
  std::shared_ptr<KeyListener> listener;
};

}  // namespace

TEST_F(KbMousePluginTest, CommandsAnswerNullWhenDone) {
  auto injector = std::make_shared<LoggingInjector>();
  start(injector, std::make_shared<ScriptedListener>());
  EXPECT_EQ(call("plugin:kb-mouse|simulate_keys",
                 {{"keys", json::array{"ControlLeft", json::object{{"Unknown", 92}}}}, {"holdDuration", 20}}),
            resolved("null"));
  EXPECT_EQ(call("plugin:kb-mouse|simulate_mouse", {{"button", "Right"}, {"holdDuration", 0}}), resolved("null"));
  EXPECT_EQ(call("plugin:kb-mouse|set_mouse_position", {{"x", 10}, {"y", -5}, {"absolute", false}}), resolved("null"));
  EXPECT_EQ(injector->log(),
            (std::vector<std::string>{"press \"ControlLeft\"", "press {\"Unknown\":92}", "release \"ControlLeft\"",
                                      "release {\"Unknown\":92}", "press \"Right\"", "release \"Right\""}));
  EXPECT_EQ(injector->position, (CursorPosition{60, 45}));
}

TEST_F(KbMousePluginTest, BadArgumentsAreRefusedBeforeAnythingRuns) {
  auto injector = std::make_shared<LoggingInjector>();
  start(injector, std::make_shared<ScriptedListener>());
  struct Case {
    const char* command;
    const char* args;
    const char* refused_key;
  };
  for (const auto& c : {
           Case{"simulate_keys", R"({"keys":["KeyA","KeyAA"],"holdDuration":0})", "keys"},
           Case{"simulate_keys", R"({"keys":["KeyA"],"holdDuration":-1})", "holdDuration"},
           Case{"simulate_keys", R"({"keys":["KeyA"],"holdDuration":1.5})", "holdDuration"},
           Case{"simulate_keys", R"({"holdDuration":0})", "keys"},
           Case{"simulate_mouse", R"({"button":"left","holdDuration":0})", "button"},
           Case{"simulate_mouse", R"({"button":{"Unknown":256},"holdDuration":0})", "button"},
           Case{"set_mouse_position", R"({"x":1.5,"y":0,"absolute":true})", "x"},
           Case{"set_mouse_position", R"({"x":1,"y":2147483648,"absolute":true})", "y"},
           Case{"set_mouse_position", R"({"x":1,"y":0})", "absolute"},
       }) {
    auto answer = call(std::string("plugin:kb-mouse|") + c.command, json::parse(c.args).as_object());
    EXPECT_NE(answer.find("runCallback(12,"), std::string::npos) << c.args << " -> " << answer;
    EXPECT_NE(answer.find(std::string("refused argument ") + c.refused_key), std::string::npos) << answer;
  }
  EXPECT_TRUE(injector->log().empty());
  EXPECT_EQ(injector->position, (CursorPosition{50, 50}));
}

TEST_F(KbMousePluginTest, UnknownCommandsAndCursorFailuresAreRejected) {
  auto injector = std::make_shared<LoggingInjector>();
  injector->can_place = false;
  start(injector, std::make_shared<ScriptedListener>());
  EXPECT_EQ(call("plugin:kb-mouse|simulate_key", {}),
            "window.__KALIO_INTERNALS__.runCallback(12,\"command simulate_key not found\")");
  EXPECT_EQ(call("plugin:kb-mouse|set_mouse_position", {{"x", 1}, {"y", 2}, {"absolute", true}}),
            "window.__KALIO_INTERNALS__.runCallback(12,\"cannot set the cursor position\")");
}

TEST_F(KbMousePluginTest, KeyEventsReachEveryWindowWithAppFocusedFalse) {
  auto scripted = std::make_shared<ScriptedListener>();
  start(std::make_shared<LoggingInjector>(), scripted);
  listen_on_page("plugin:kb-mouse:key-down", 70);
  listen_on_page("plugin:kb-mouse:key-up", 71);
  KeyEventSink& sink = scripted->wait_for_sink();
  sink.key_down(KeyName::KeyA);
  sink.key_up(UnknownKey{92});
  EXPECT_EQ(page_payloads("plugin:kb-mouse:key-down"),
            std::vector<std::string>{R"({"key":"KeyA","appFocused":false})"});
  EXPECT_EQ(page_payloads("plugin:kb-mouse:key-up"),
            std::vector<std::string>{R"({"key":{"Unknown":92},"appFocused":false})"});
}

// The whole path on the X display: keys injected with XTest, auto-repeat included.
TEST_F(KbMousePluginTest, InjectedKeysReachThePageWithAutoRepeat) {
  start(make_platform_injector(), make_platform_listener());
  listen_on_page("plugin:kb-mouse:key-down", 70);
  listen_on_page("plugin:kb-mouse:key-up", 71);
  kb_mouse_test::XClient client;
  auto heard = [&](const std::string& event, const std::string& payload) {
    auto payloads = page_payloads(event);
    return std::find(payloads.begin(), payloads.end(), payload) != payloads.end();
  };
  // The listener starts on its own thread: tap until it is heard.
  const std::string pause_up = R"({"key":"Pause","appFocused":false})";
  for (int i = 0; i < 200 && !heard("plugin:kb-mouse:key-up", pause_up); ++i) {
    client.key(XK_Pause, true);
    client.key(XK_Pause, false);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(heard("plugin:kb-mouse:key-up", pause_up));
  std::this_thread::sleep_for(30ms);
  shared->scripts.clear();

  Display* d = client.display();
  unsigned old_delay = 0, old_interval = 0;
  XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &old_delay, &old_interval);
  XkbSetAutoRepeatRate(d, XkbUseCoreKbd, 100, 20);
  XSync(d, False);
  client.key(XK_a, true);
  std::this_thread::sleep_for(300ms);
  client.key(XK_a, false);
  XkbSetAutoRepeatRate(d, XkbUseCoreKbd, old_delay, old_interval);
  XSync(d, False);

  const std::string a = R"({"key":"KeyA","appFocused":false})";
  for (int i = 0; i < 300 && !heard("plugin:kb-mouse:key-up", a); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(page_payloads("plugin:kb-mouse:key-up"), std::vector<std::string>{a});
  auto downs = page_payloads("plugin:kb-mouse:key-down");
  EXPECT_GE(downs.size(), 3u);
  EXPECT_EQ(std::count(downs.begin(), downs.end(), a), static_cast<long>(downs.size()));
}
