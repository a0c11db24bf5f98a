// The shell's routing of the page's calls and events, with a fake backend in place of the
// window system.
#include "app_core.hpp"
#include "delivered_events.hpp"
#include "fake_backend.hpp"
#include "kestrolune/common/base64.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <thread>

namespace {

using namespace kestrolune::shell;
using kestrolune::shell::testing::delivered_events;
namespace json = boost::json;

// A plugin registered as "rec", so page calls of the form "plugin:rec|<command>" reach
// handle_command. Returning false for an unknown command makes the core reject the call with
// "command <name> not found".
class RecordingPlugin final : public Plugin {
 public:
  std::string name() const override { return "rec"; }
  bool handle_command(const std::string& command, Invoke& invoke) override {
    if (command == "where") {
      // Compares the running thread with the one that built the plugin. That is the test thread in
      // SetUp, which is also the thread drain() runs posted tasks on, so "main" means the command
      // ran there.
      invoke.resolve(json::value(std::this_thread::get_id() == main_thread ? "main" : "runtime"));
      return true;
    }
    if (command == "emit_then_answer") {
      // Emits before resolving, so the ordering test can check that the answer queues behind the
      // event instead of overtaking it.
      app->emit_all("x", json::value(1));
      invoke.resolve(json::value("done"));
      return true;
    }
    if (command == "need") {
      // When "value" is missing or not a string, the tests expect the core to reject the call with
      // a message naming the argument and the reason.
      invoke.resolve(json::value(invoke.arg<std::string>("value")));
      return true;
    }
    if (command == "bytes") {
      // The bytes 104 and 105 spell "hi", which the page is expected to receive as base64 "aGk=".
      invoke.resolve_bytes({104, 105});
      return true;
    }
    if (command == "large") {
      // Answers with "size" bytes, each 7, so the test can compare the rejoined parts with a
      // string of '\x07' and recognise "BwcH" as their base64 start.
      invoke.resolve_bytes(std::vector<std::uint8_t>(invoke.arg<std::size_t>("size"), 7));
      return true;
    }
    return false;
  }
  // Keeps the handle the core passes in, so commands can emit events through the application.
  void setup(const AppHandle& handle) override { app.emplace(handle); }
  // Records each loaded window label, so the reload test can check that the hook ran.
  void on_page_load(const std::string& label) override { loads.push_back(label); }
  std::optional<AppHandle> app;
  // Captured when the plugin is constructed, which happens in SetUp on the test thread.
  std::thread::id main_thread = std::this_thread::get_id();
  std::vector<std::string> loads;
};

// Each test gets a core on a fake backend with the recording plugin and a catch-all invoke
// handler. start(nullptr) has already run, so the start URL, schemes and init script are in place
// before any test body.
class AppCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test keeps this shared state while the backend owned by the core also uses it. Through
    // it the test reads evaluated scripts and runs posted main-thread tasks.
    shared = std::make_shared<fakes::FakeBackend::Shared>();
    ShellConfig config;
    core = std::make_shared<AppCore>(std::make_unique<fakes::FakeBackend>(shared), config);
    auto p = std::make_unique<RecordingPlugin>();
    plugin = p.get();
    core->add_plugin(std::move(p));
    // Only app commands reach this handler. It logs each one and rejects it with "command X not
    // found", which gives the tests a known answer to wait for.
    core->set_invoke_handler([this](Invoke invoke) {
      handled.push_back(invoke.command());
      invoke.reject(json::value("command " + invoke.command() + " not found"));
    });
    core->start(nullptr);
  }

  // Sends a call as the page would and waits for the script that answers it.
  std::string call(const std::string& cmd, json::object payload, std::uint32_t callback = 11,
                   std::uint32_t error = 12) {
    // The message shape the page sends: callback and error are the numbers of the page-side
    // functions that runCallback resolves or rejects with. The defaults, 11 and 12, match
    // resolved() and rejected().
    json::object message{{"cmd", cmd}, {"callback", callback}, {"error", error}, {"payload", payload}};
    return send(json::serialize(message));
  }
  // Sends a message's text as it is and waits for the script that answers it.
  std::string send(const std::string& text) {
    // Counting scripts first lets the loop detect the single answer this message produces.
    const auto before = shared->scripts.size();
    core->on_page_message("main", text);
    // Polls up to 2000 times, sleeping about 1 ms between empty rounds, and runs posted tasks so
    // work handed to the main thread can finish. A message that is never answered makes send
    // return "" after roughly two seconds.
    for (int i = 0; i < 2000 && shared->scripts.size() == before; ++i) {
      drain();
      if (shared->scripts.size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last drain also runs anything that was posted together with the answer.
    drain();  // the page has run the answer
    return shared->scripts.size() > before ? shared->scripts.back().second : "";
  }

  // The fake backend queues tasks posted to the main thread. Running them here, on the test
  // thread, stands in for the main loop.
  void drain() { shared->run_posted_tasks(); }

  static std::string resolved(const std::string& json_text) {
    return "window.__KALIO_INTERNALS__.runCallback(11," + json_text + ")";
  }
  static std::string rejected(const std::string& json_text) {
    return "window.__KALIO_INTERNALS__.runCallback(12," + json_text + ")";
  }

  // Payload of a "kalio" call: the module name under __kalioModule and the module's own message
  // under "message".
  json::object module_call(const std::string& module, json::object message) {
    return {{"__kalioModule", module}, {"message", std::move(message)}};
  }

  std::shared_ptr<fakes::FakeBackend::Shared> shared;
  std::shared_ptr<AppCore> core;
  RecordingPlugin* plugin = nullptr;
  std::vector<std::string> handled;
};

TEST_F(AppCoreTest, LoadsThePageFromItsOwnSchemeWithTheRuntime) {
  EXPECT_EQ(shared->start_url, "kestrolune://localhost/index.html");
  EXPECT_TRUE(shared->schemes.count("kestrolune"));
  EXPECT_NE(shared->init_script.find("__KALIO_INVOKE__"), std::string::npos);
  EXPECT_NE(shared->init_script.find("currentWindow: { label: \"main\" }"), std::string::npos);
}

// Plugin calls and kalio module calls are routed elsewhere, so the handler sees only the two plain
// commands.
TEST_F(AppCoreTest, AppCommandsGoToTheInvokeHandlerOnly) {
  EXPECT_EQ(call("Fetch", {}), rejected("\"command Fetch not found\""));
  EXPECT_EQ(call("", {}), rejected("\"command  not found\""));
  call("plugin:rec|where", {});
  call("kalio", module_call("Event", {{"cmd", "emit"}, {"event", "x"}}));
  EXPECT_EQ(handled, (std::vector<std::string>{"Fetch", ""}));
}

TEST_F(AppCoreTest, PluginDispatchersRunOnTheMainThreadAndRefuseUnknownNames) {
  EXPECT_EQ(call("plugin:rec|where", {}), resolved("\"main\""));
  EXPECT_EQ(call("plugin:rec|open_input", {}), rejected("\"command open_input not found\""));
  // An unknown plugin name gets a different text, "plugin none not found", from an unknown command
  // of a known plugin.
  EXPECT_EQ(call("plugin:none|x", {}), rejected("\"plugin none not found\""));
  EXPECT_EQ(call("plugin:rec|need", {}),
            rejected("\"command plugin:rec|need refused argument value: missing required key value\""));
  EXPECT_EQ(call("plugin:rec|need", {{"value", 5}}),
            rejected("\"command plugin:rec|need refused argument value: value is not a string\""));
  EXPECT_EQ(call("plugin:rec|need", {{"value", "ok"}}), resolved("\"ok\""));
}

TEST_F(AppCoreTest, AnswersGivenOnTheMainThreadGoOutAtOnceButNeverBeforeEarlierEvents) {
  auto message = [](const std::string& cmd, json::object payload) {
    return json::serialize(json::object{{"cmd", cmd}, {"callback", 11}, {"error", 12}, {"payload", payload}});
  };
  // Nothing waits for the main thread: the answer is evaluated before the message returns.
  auto before = shared->scripts.size();
  // Sent without draining: the answer must already be among the scripts when on_page_message
  // returns.
  core->on_page_message("main", message("plugin:rec|need", {{"value", "now"}}));
  ASSERT_EQ(shared->scripts.size(), before + 1);
  EXPECT_EQ(shared->scripts.back().second, resolved("\"now\""));

  // An event emitted before the answer still waits for the main thread: the answer waits behind it.
  call("kalio", module_call("Event", {{"cmd", "listen"}, {"event", "x"}, {"handler", 7}}));
  before = shared->scripts.size();
  // The emit happens first and its delivery waits for the main thread. So neither script exists
  // until drain, because the answer may not pass the event.
  core->on_page_message("main", message("plugin:rec|emit_then_answer", {}));
  EXPECT_EQ(shared->scripts.size(), before);
  drain();
  // After the drain come two scripts: the event delivery first, then the answer.
  ASSERT_EQ(shared->scripts.size(), before + 2);
  const auto events = delivered_events(shared->scripts[before].second);
  EXPECT_TRUE(events && events->size() == 1 && events->front().event == "x") << shared->scripts[before].second;
  EXPECT_EQ(shared->scripts[before + 1].second, resolved("\"done\""));
}

TEST_F(AppCoreTest, BytesReachThePageAsBase64NotNumberArrays) {
  // The bytes arrive as a base64 string wrapped in the page's bytes() helper, rather than as a
  // JSON array of numbers.
  EXPECT_EQ(call("plugin:rec|bytes", {}), resolved("window.__KALIO_INTERNALS__.bytes(\"aGk=\")"));
}

TEST_F(AppCoreTest, LargeBytesArriveInPartsThatThePageJoins) {
  // One mebibyte, the size of each part and the threshold at which answers start to be split.
  const std::size_t part = 1024 * 1024;
  // Just below the threshold the bytes still travel in the one answering script.
  EXPECT_NE(call("plugin:rec|large", {{"size", part - 1}}).find("__KALIO_INTERNALS__.bytes(\"BwcH"), std::string::npos);

  const auto before = shared->scripts.size();
  // 2097157 bytes are sent as three bytesPart scripts, at offsets 0, 1048576 and 2097152, the last
  // carrying 5 bytes. A fourth script then answers callback 11 with bytesTake(11), so four scripts
  // are added in all.
  EXPECT_EQ(call("plugin:rec|large", {{"size", 2 * part + 5}}),
            "window.__KALIO_INTERNALS__.runCallback(11,window.__KALIO_INTERNALS__.bytesTake(11))");
  ASSERT_EQ(shared->scripts.size(), before + 4);
  std::string joined;
  for (std::size_t i = 0; i < 3; ++i) {
    // Read by hand: std::regex recurses once per character of a megabyte-long part.
    const std::string& script = shared->scripts[before + i].second;
    // Each part names callback 11, its byte offset (i times part) and the total length, 2097157.
    const std::string head = "window.__KALIO_INTERNALS__.bytesPart(11," + std::to_string(i * part) + ",2097157,\"";
    ASSERT_EQ(script.substr(0, head.size()), head);
    ASSERT_EQ(script.substr(script.size() - 2), "\")");
    // value_or("?") turns a failed decode into a mismatch on the final comparison instead of an
    // exception.
    joined +=
        kestrolune::common::base64_decode(script.substr(head.size(), script.size() - head.size() - 2)).value_or("?");
  }
  EXPECT_EQ(joined, std::string(2 * part + 5, '\x07'));
}

TEST_F(AppCoreTest, MalformedMessagesAreIgnored) {
  // The cases are an empty text, non-JSON, an array, a non-string cmd, a negative callback, and a
  // message with no callback or error. None of them names a usable callback, so no script answers
  // them and the handler sees nothing.
  for (const std::string text : {"", "not json", "[]", "{\"cmd\":1,\"callback\":1,\"error\":2}",
                                 "{\"cmd\":\"x\",\"callback\":-1,\"error\":2}", "{\"cmd\":\"x\"}"}) {
    core->on_page_message("main", text);
  }
  drain();
  EXPECT_TRUE(shared->scripts.empty());
  EXPECT_TRUE(handled.empty());
}

TEST_F(AppCoreTest, CallsWithUnreadableArgumentsAreRejectedNotDropped) {
  std::string deep = "{}";
  // 80 wrappers around {} give 81 levels, past the 64 allowed. The call is still answered, under
  // its error callback.
  for (int i = 0; i < 80; ++i) deep = "{\"a\":" + deep + "}";
  EXPECT_EQ(send(R"({"cmd":"plugin:rec|need","callback":11,"error":12,"payload":)" + deep + "}"),
            rejected("\"command plugin:rec|need refused its arguments: they nest deeper than 64 levels\""));
  // A normal call right afterwards still works, so the refusal leaves the core usable.
  EXPECT_EQ(call("plugin:rec|need", {{"value", "ok"}}), resolved("\"ok\""));
  // A lone surrogate reaches the command as U+FFFD.
  EXPECT_EQ(send(R"({"cmd":"plugin:rec|need","callback":11,"error":12,"payload":{"value":"a\ud83d"}})"),
            resolved("\"a\xEF\xBF\xBD\""));
  EXPECT_TRUE(handled.empty());
}

TEST_F(AppCoreTest, RefusedAndUnknownModulesAreRejected) {
  // Modules that exist but are refused (Notification, Process, Window, App, Shell), an unknown
  // module, and an unknown operation of the Event module all get the same kind of refusal.
  for (const auto& [module, op] : std::vector<std::pair<std::string, std::string>>{{{"Notification", "notification"},
                                                                                    {"Process", "exit"},
                                                                                    {"Window", "manage"},
                                                                                    {"App", "hide"},
                                                                                    {"Shell", "execute"},
                                                                                    {"Nope", "x"},
                                                                                    {"Event", "nope"}}}) {
    EXPECT_EQ(call("kalio", module_call(module, {{"cmd", op}})),
              rejected("\"the page may not use " + module + "." + op + "\""));
  }
}

TEST_F(AppCoreTest, HostEmitReachesPageListenersUntilUnlistenOrReload) {
  // The first listener gets id 1, which is the value the listen call resolves with.
  EXPECT_EQ(call("kalio", module_call("Event", {{"cmd", "listen"}, {"event", "ping"}, {"handler", 77}})),
            resolved("1"));
  // Emitted and drained before the count is taken, so whatever an event without listeners produces
  // stays outside the comparison.
  core->emit_all("other", 1);
  drain();
  const auto before = shared->scripts.size();
  core->emit_to("main", "ping", json::object{{"n", 1}});
  drain();
  ASSERT_EQ(shared->scripts.size(), before + 1);
  const auto events = delivered_events(shared->scripts.back().second);
  ASSERT_TRUE(events && events->size() == 1) << shared->scripts.back().second;
  // Each delivered listener is a pair of the page's handler number and the listener id.
  EXPECT_EQ(events->front().listeners, json::parse("[77,1]")) << "handler 77, listener id 1";
  EXPECT_EQ(events->front().event, "ping");
  EXPECT_EQ(events->front().window_label, "main");
  EXPECT_EQ(events->front().payload, json::parse("{\"n\":1}"));

  // Removes listener 1 by id; afterwards an emit of "ping" must evaluate nothing.
  call("kalio", module_call("Event", {{"cmd", "unlisten"}, {"event", "ping"}, {"eventId", 1}}));
  const auto after_unlisten = shared->scripts.size();
  core->emit_all("ping", 2);
  drain();
  EXPECT_EQ(shared->scripts.size(), after_unlisten);

  call("kalio", module_call("Event", {{"cmd", "listen"}, {"event", "ping"}, {"handler", 78}}));
  // A page load reported by the backend drops the page's listeners, so handler 78, registered
  // before the reload, receives nothing.
  shared->callbacks.on_page_load("main");
  EXPECT_EQ(plugin->loads, std::vector<std::string>{"main"});
  const auto after_reload = shared->scripts.size();
  core->emit_all("ping", 3);
  drain();
  EXPECT_EQ(shared->scripts.size(), after_reload);
}

TEST_F(AppCoreTest, EventsWaitingTogetherGoInOneEvaluationInTheirOrder) {
  call("kalio", module_call("Event", {{"cmd", "listen"}, {"event", "ping"}, {"handler", 77}}));
  drain();
  const auto before = shared->scripts.size();
  // Emitted from another thread while the main thread is busy elsewhere.
  std::thread([&] {
    for (int n = 0; n < 3; ++n) core->emit_to("main", "ping", n);
    core->post_to_main([this] { shared->scripts.emplace_back("main", "posted task"); });
    core->emit_all("ping", 3);
  }).join();
  drain();
  // Three scripts: events 0 to 2 batched into one evaluation, then the posted task, then event 3,
  // which stays behind the task.
  ASSERT_EQ(shared->scripts.size(), before + 3);
  const auto payloads = [&](std::size_t script) {
    std::vector<json::value> seen;
    if (auto events = delivered_events(shared->scripts[script].second))
      for (const auto& e : *events) seen.push_back(e.payload);
    return seen;
  };
  EXPECT_EQ(payloads(before), (std::vector<json::value>{0, 1, 2}));
  // A task posted in between keeps its place: the event after it waits for it.
  EXPECT_EQ(shared->scripts[before + 1].second, "posted task");
  EXPECT_EQ(payloads(before + 2), std::vector<json::value>{3});
}

TEST_F(AppCoreTest, PageEmitReachesHostListeners) {
  std::vector<PageEvent> heard;
  // listen returns an id that is later passed to unlisten.
  auto id = core->listen("to-host", [&](const PageEvent& e) { heard.push_back(e); });
  // call drains until the answer arrives, so the host listener has already run when it returns.
  call("kalio", module_call("Event", {{"cmd", "emit"}, {"event", "to-host"}, {"payload", {{"a", 1}}}}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].window_label, "main");
  EXPECT_EQ(heard[0].payload, (json::value{{"a", 1}}));
  core->unlisten(id);
  call("kalio", module_call("Event", {{"cmd", "emit"}, {"event", "to-host"}}));
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(AppCoreTest, ManagedStateByType) {
  struct Counter {
    int n = 0;
  };
  auto app = core->handle();
  // state<T> is null until a value of that type is managed. A second manage of the same type
  // returns false and keeps the first value, 4.
  EXPECT_EQ(app.state<Counter>(), nullptr);
  EXPECT_TRUE(app.manage(std::make_shared<Counter>(Counter{4})));
  EXPECT_FALSE(app.manage(std::make_shared<Counter>(Counter{5})));
  EXPECT_EQ(app.state<Counter>()->n, 4);
}

TEST_F(AppCoreTest, OpenUrlHandsOnlyAllowedAddressesToTheSystem) {
  // Only the allowed https address reaches the backend's opened list; the file: address is refused
  // and never handed over.
  EXPECT_TRUE(core->open_url("https://example.com"));
  EXPECT_FALSE(core->open_url("file:///etc/passwd"));
  EXPECT_EQ(shared->opened, std::vector<std::string>{"https://example.com"});
}

TEST_F(AppCoreTest, ClosingTheLastWindowEndsTheLoop) {
  // Destroying "main", the only window, must make the backend quit its loop.
  shared->callbacks.on_window_event("main", WindowEventKind::Destroyed);
  EXPECT_TRUE(shared->quit);
}

}  // namespace
