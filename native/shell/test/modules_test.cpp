// The shell's page-side modules and its own plugins, through the core with a fake backend.
#include "app_core.hpp"
#include "atomic_file.hpp"
#include "fake_backend.hpp"
#include "kestrolune/shell/builtin_plugins.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace kestrolune::shell;
namespace json = boost::json;

// Each test gets a fresh temporary directory named after the process id, also used as the app
// identifier. It also gets an AppCore started on a FakeBackend whose Shared record the tests read
// and steer.
class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps test processes that run at the same time out of each other's directories;
    // remove_all first clears anything left over from an earlier run with the same pid.
    dir = std::filesystem::temp_directory_path() / ("shell-modules-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    shared = std::make_shared<fakes::FakeBackend::Shared>();
    make_core();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A rebuilt core reuses the same Shared and the same identifier, so it sees what the previous
  // core wrote to its app data directory; the persistence tests depend on this.
  void make_core(std::unique_ptr<Plugin> plugin = nullptr) {
    ShellConfig config;
    config.identifier = dir.filename().string();
    core = std::make_shared<AppCore>(std::make_unique<fakes::FakeBackend>(shared), config);
    if (plugin) core->add_plugin(std::move(plugin));
    core->start(nullptr);
  }

  void drain() { shared->run_posted_tasks(); }

  // Calls a module operation as the page does; answers (ok, value as JSON text).
  std::pair<bool, std::string> call(const std::string& module, json::object message) {
    // A module call travels as one kalio command whose payload names the module and carries the
    // operation's message; callback 1 and error 2 are what tell the answer apart.
    json::object payload{{"__kalioModule", module}, {"message", std::move(message)}};
    json::object m{{"cmd", "kalio"}, {"callback", 1}, {"error", 2}, {"payload", payload}};
    // The script count taken before the call shows when an answer arrives. The loop drains posted
    // tasks and sleeps 1 ms between tries, up to 2000 tries, because the answer may be posted only
    // after a later drain.
    const auto before = shared->scripts.size();
    core->on_page_message("main", json::serialize(m));
    for (int i = 0; i < 2000 && shared->scripts.size() == before; ++i) {
      drain();
      if (shared->scripts.size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (shared->scripts.size() == before) return {false, "<no answer>"};
    drain();  // the page has run the answer
    // The answer script calls runCallback with an id and a value. ok is whether id 1 was called.
    // The value is the text between the first comma and the final parenthesis, so
    // runCallback(1,null) gives null.
    const auto& s = shared->scripts.back().second;
    const auto comma = s.find(',');
    return {s.find("runCallback(1,") != std::string::npos, s.substr(comma + 1, s.size() - comma - 2)};
  }

  std::filesystem::path dir;
  std::shared_ptr<fakes::FakeBackend::Shared> shared;
  std::shared_ptr<AppCore> core;
};

// The contents go as a JSON array with one value per UTF-8 byte, and the path itself holds a
// non-ASCII character; readTextFile must give back the same string.
TEST_F(Modules, WriteThenReadRoundTripsNonAsciiText) {
  const auto path = (dir / "projet-é.json").string();
  const std::string text = "{\"name\":\"Grüße 👋\"}";
  json::array bytes;
  for (unsigned char c : text) bytes.emplace_back(c);
  EXPECT_EQ(call("Fs", {{"cmd", "writeFile"}, {"path", path}, {"contents", bytes}, {"options", json::object{}}}),
            std::make_pair(true, std::string("null")));
  auto read = call("Fs", {{"cmd", "readTextFile"}, {"path", path}, {"options", json::object{}}});
  EXPECT_TRUE(read.first);
  EXPECT_EQ(json::parse(read.second), json::value(text));
}

// Each refusal is matched against the rejection text by substring. At the end the file still holds
// its two original bytes, which are not valid UTF-8, so no refused write touched it.
TEST_F(Modules, FsRefusesBadInput) {
  const auto file = (dir / "f.txt").string();
  write_file_atomically(file, "\xff\xfe");
  // 256 is outside the byte range, and a string is not an array, so both writeFile cases are
  // refused for contents.
  const std::pair<json::object, std::string> cases[] = {
      {{{"cmd", "readTextFile"}, {"path", "relative.txt"}}, "is not an absolute path"},
      {{{"cmd", "readTextFile"}, {"path", (dir / "none").string()}}, "cannot open"},
      {{{"cmd", "readTextFile"}, {"path", file}}, "is not valid UTF-8"},
      {{{"cmd", "writeFile"}, {"path", file}, {"contents", json::array{1, 256}}}, "refused argument contents"},
      {{{"cmd", "writeFile"}, {"path", file}, {"contents", "text"}}, "refused argument contents"},
      // The system would stop reading the path at the NUL: f.txt.
      {{{"cmd", "readTextFile"}, {"path", file + std::string("\0.bak", 5)}}, "holds a NUL character"},
      {{{"cmd", "writeFile"}, {"path", file + std::string("\0.bak", 5)}, {"contents", json::array{104}}},
       "holds a NUL character"},
  };
  for (const auto& [message, expected] : cases) {
    auto [ok, value] = call("Fs", message);
    EXPECT_FALSE(ok) << value;
    EXPECT_NE(value.find(expected), std::string::npos) << value;
  }
  EXPECT_EQ(read_file(file), "\xff\xfe");
}

// A file_answer of nullopt plays a cancelled dialog, so the save dialog answers null; the default
// path and the save flag still reach the backend's request.
TEST_F(Modules, DialogsAnswerWhatTheCallersExpect) {
  shared->file_answer = std::nullopt;
  EXPECT_EQ(call("Dialog", {{"cmd", "saveDialog"}, {"options", {{"defaultPath", "kestrolune-project.json"}}}}).second,
            "null");
  EXPECT_EQ(shared->file_dialogs.back().default_path, "kestrolune-project.json");
  EXPECT_TRUE(shared->file_dialogs.back().save);

  // When the dialog offers two paths, save and single-choice open answer only the first one, while
  // a multiple open answers the whole array.
  shared->file_answer = std::vector<std::string>{"/p/a.json", "/p/b.json"};
  EXPECT_EQ(call("Dialog", {{"cmd", "saveDialog"}, {"options", json::object{}}}).second, "\"/p/a.json\"");
  EXPECT_EQ(call("Dialog", {{"cmd", "openDialog"}, {"options", {{"multiple", false}}}}).second, "\"/p/a.json\"");
  EXPECT_EQ(call("Dialog", {{"cmd", "openDialog"}, {"options", {{"multiple", true}}}}).second,
            "[\"/p/a.json\",\"/p/b.json\"]");
  auto filters = json::array{json::object{{"name", "Project"}, {"extensions", json::array{"json"}}}};
  call("Dialog", {{"cmd", "openDialog"}, {"options", {{"filters", filters}}}});
  ASSERT_EQ(shared->file_dialogs.back().filters.size(), 1u);
  EXPECT_EQ(shared->file_dialogs.back().filters[0].extensions, std::vector<std::string>{"json"});
  // Filters given as a string instead of an array make the call fail.
  EXPECT_FALSE(call("Dialog", {{"cmd", "openDialog"}, {"options", {{"filters", "json"}}}}).first);

  // The backend's yes or no comes back as a JSON boolean, and the type option arrives in the
  // request's kind field.
  for (bool yes : {true, false}) {
    shared->ask_answer = yes;
    auto answer = call("Dialog", {{"cmd", "askDialog"},
                                  {"message", "Open?"},
                                  {"title", "Kestrolune"},
                                  {"type", "warning"},
                                  {"buttonLabels", json::array{"Yes", "No"}}});
    EXPECT_EQ(answer.second, yes ? "true" : "false");
  }
  EXPECT_EQ(shared->asks.back().message, "Open?");
  EXPECT_EQ(shared->asks.back().kind, "warning");
}

// Only a URL that the open pattern allows reaches open_default. A "with" program is refused even
// for an allowed URL, so exactly one URL is recorded.
TEST_F(Modules, ShellOpenFollowsTheOpenPattern) {
  EXPECT_TRUE(call("Shell", {{"cmd", "open"}, {"path", "https://ab"}}).first);
  for (const char* url : {"https://a", "mailto:a", "file:///etc/passwd", "ftp://host/x", "javascript:alert(1)"})
    EXPECT_FALSE(call("Shell", {{"cmd", "open"}, {"path", url}}).first) << url;
  EXPECT_FALSE(call("Shell", {{"cmd", "open"}, {"path", "https://ab"}, {"with", "firefox"}}).first);
  EXPECT_EQ(shared->opened, std::vector<std::string>{"https://ab"});
}

// on_close_requested returns true to let the window close at once, and false when the close is
// left to the page.
TEST_F(Modules, CloseWaitsForThePageThatListens) {
  // Nobody listening: close at once.
  EXPECT_TRUE(shared->callbacks.on_close_requested("main"));
  // A listener: the page is told, and the window closes when it answers.
  call("Event", {{"cmd", "listen"}, {"event", CloseProtocol::close_requested_event}, {"handler", 5}});
  EXPECT_FALSE(shared->callbacks.on_close_requested("main"));
  EXPECT_NE(shared->scripts.back().second.find("kalio://close-requested"), std::string::npos);
  EXPECT_FALSE(shared->callbacks.on_close_requested("main"));  // a second request while waiting
  EXPECT_TRUE(shared->closed.empty());
  // It is the page's close-ready emit that makes the shell close the window.
  call("Event", {{"cmd", "emit"}, {"event", CloseProtocol::close_ready_event}});
  EXPECT_EQ(shared->closed, std::vector<std::string>{"main"});
}

// With two listeners a single close-ready is not enough; the window closes only after the second
// one.
TEST_F(Modules, CloseWaitsForEveryListenerToAnswer) {
  call("Event", {{"cmd", "listen"}, {"event", CloseProtocol::close_requested_event}, {"handler", 5}});
  call("Event", {{"cmd", "listen"}, {"event", CloseProtocol::close_requested_event}, {"handler", 6}});
  EXPECT_FALSE(shared->callbacks.on_close_requested("main"));
  call("Event", {{"cmd", "emit"}, {"event", CloseProtocol::close_ready_event}});
  EXPECT_TRUE(shared->closed.empty());
  call("Event", {{"cmd", "emit"}, {"event", CloseProtocol::close_ready_event}});
  EXPECT_EQ(shared->closed, std::vector<std::string>{"main"});
}

// When the listener never answers, the test drains every 10 ms for up to 5 s. The window must
// close after about two seconds, between 1900 and 3000 ms, to allow for scheduling.
TEST_F(Modules, CloseGoesAheadAfterTwoSecondsWithoutAnAnswer) {
  call("Event", {{"cmd", "listen"}, {"event", CloseProtocol::close_requested_event}, {"handler", 5}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(shared->callbacks.on_close_requested("main"));
  while (shared->closed.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(shared->closed, std::vector<std::string>{"main"});
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

// The fake reports position 40,50 and size 640x480. The Destroyed event lets the plugin save this
// state. A new core with a fresh Shared but the same identifier then creates its window from the
// saved values.
TEST_F(Modules, WindowStateIsRestoredOnTheNextStart) {
  shared->state = WindowState{40, 50, 640, 480, false, true, true, false};
  make_core(window_state_plugin());
  shared->callbacks.on_window_event("main", WindowEventKind::Destroyed);

  // Next start: a fresh backend records what the window is created with.
  auto next = std::make_shared<fakes::FakeBackend::Shared>();
  ShellConfig config;
  config.identifier = dir.filename().string();
  auto core2 = std::make_shared<AppCore>(std::make_unique<fakes::FakeBackend>(next), config);
  core2->add_plugin(window_state_plugin());
  core2->start(nullptr);
  const auto& created = next->window;
  EXPECT_EQ(created.width, 640);
  EXPECT_EQ(created.height, 480);
  EXPECT_EQ(created.x, 40);
  EXPECT_EQ(created.y, 50);
}

// Three cases: no file, text that is not JSON, and a negative width. Each one falls back to
// 800x600 with no position.
TEST_F(Modules, FirstStartAndDamagedStateUseTheConfiguredWindow) {
  for (const std::string contents : {"", "not json", "{\"main\":{\"width\":-5}}"}) {
    if (!contents.empty()) write_file_atomically(core->app_data_dir() / ".window-state", contents);
    ShellConfig config;
    config.identifier = dir.filename().string();
    auto c = std::make_shared<AppCore>(std::make_unique<fakes::FakeBackend>(shared), config);
    c->add_plugin(window_state_plugin());
    c->start(nullptr);
    const auto& created = shared->window;
    EXPECT_EQ(created.width, 800) << contents;
    EXPECT_EQ(created.height, 600) << contents;
    EXPECT_FALSE(created.x.has_value()) << contents;
  }
}

// The chosen path is written to .persisted-scope as a JSON array. A second core reads that list
// back, and its new choice goes first with the old one kept after it.
TEST_F(Modules, DialogChoicesArePersistedInTheScopeFile) {
  make_core(persisted_scope_plugin());
  shared->file_answer = std::vector<std::string>{"/p/chosen.json"};
  call("Dialog", {{"cmd", "openDialog"}, {"options", json::object{}}});
  EXPECT_EQ(json::parse(read_file(core->app_data_dir() / ".persisted-scope")), (json::array{"/p/chosen.json"}));

  // The next start reads the list back and keeps it when it grows.
  make_core(persisted_scope_plugin());
  shared->file_answer = std::vector<std::string>{"/p/a/longer/path/than/a/short/string/holds/other.json"};
  call("Dialog", {{"cmd", "openDialog"}, {"options", json::object{}}});
  EXPECT_EQ(json::parse(read_file(core->app_data_dir() / ".persisted-scope")),
            (json::array{"/p/a/longer/path/than/a/short/string/holds/other.json", "/p/chosen.json"}));
}

}  // namespace
