// The commands as the application's invoke commands: arguments read by key, results and
// errors as the page receives them, bytes outside JSON.
#include "kestrolune/http/invoke_commands.hpp"

#include "app_core.hpp"
#include "fake_backend.hpp"
#include "kestrolune/http/http_state.hpp"
#include "kestrolune/http/page_requests_plugin.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace kestrolune::http {
namespace {

namespace json = boost::json;
using shell::Invoke;
using shell::InvokeAnswer;

// Each test gets a fresh AppCore over a FakeBackend with the page-requests plugin, started with no
// argument. The HTTP state is only added when a test calls manage_state, so the last test can see
// the commands before it exists.
class InvokeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    core = std::make_shared<shell::AppCore>(
        std::make_unique<shell::fakes::FakeBackend>(std::make_shared<shell::fakes::FakeBackend::Shared>()),
        shell::ShellConfig{});
    core->add_plugin(make_page_requests_plugin());
    core->start(nullptr);
  }
  // The loop waits up to about 5000 × 1 ms = 5 s for this fixture to hold the only reference.
  void TearDown() override {
    // A finished command's coroutine may still hold the application for a moment; the
    // application must not be destroyed from one of its own runtime threads.
    for (int i = 0; i < 5000 && core.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Registers a new HTTP state on the application handle; until this runs, every command answers
  // "the HTTP commands are not ready yet".
  void manage_state() { core->handle().manage(new_http_state()); }

  // The promise is a local captured by reference, so the answer callback must run before this
  // returns. A timeout after 10 s is recorded as a failure naming the command, but future.get()
  // still blocks until an answer arrives.
  InvokeAnswer call(const std::string& command, json::object args, const std::string& window = "main") {
    std::promise<InvokeAnswer> answer;
    run_http_command(Invoke(
        command, std::move(args), window, [&](InvokeAnswer a) { answer.set_value(std::move(a)); }, core->handle()));
    auto future = answer.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << command;
    return future.get();
  }
  // Errors that are not a JSON string are serialized, so a test can still compare them as text.
  static std::string error_text(const InvokeAnswer& answer) {
    EXPECT_FALSE(answer.ok);
    return answer.value.is_string() ? std::string(answer.value.get_string()) : json::serialize(answer.value);
  }

  std::shared_ptr<shell::AppCore> core;
};

// A whole round trip through the invoke layer: the id and the head come back as JSON values, while
// the body comes back in bytes and not in value.
TEST_F(InvokeCommands, DataUrlRoundTripWithBytesOutsideJson) {
  manage_state();
  const auto rid = call("fetch", {{"method", "GET"},
                                  {"url", "data:,Hi"},
                                  {"headers", json::array{}},
                                  {"data", nullptr},
                                  {"connectTimeout", nullptr},
                                  {"maxRedirections", nullptr}});
  ASSERT_TRUE(rid.ok);
  // In a fresh state the first request id is 0.
  EXPECT_EQ(rid.value, json::value(0));
  const auto head = call("fetch_send", {{"rid", 0}});
  ASSERT_TRUE(head.ok);
  // The head of a data: request reports a fixed http URL in url, not the data: URL itself.
  EXPECT_EQ(
      json::serialize(head.value),
      R"({"status":200,"statusText":"OK","headers":[["content-type","text/plain;charset=US-ASCII"]],"url":"http://data-url.localhost/"})");
  const auto body = call("fetch_read_body", {{"rid", 0}});
  ASSERT_TRUE(body.ok);
  ASSERT_TRUE(body.bytes);
  EXPECT_EQ(*body.bytes, (std::vector<std::uint8_t>{'H', 'i'}));
  // Reading the whole body ends the request, so the same id is refused afterwards.
  EXPECT_EQ(error_text(call("fetch_read_body", {{"rid", 0}})), "invalid request id: 0");
}

TEST_F(InvokeCommands, ABodyInPartsComesAsBytesAndCancelBodyAnswersNull) {
  manage_state();
  const json::object data_url{{"method", "GET"}, {"url", "data:,Hi"}, {"headers", json::array{}}};
  // Each pass makes one request and sends it; the ids follow one another, 0 then 1.
  for (int rid = 0; rid < 2; ++rid) {
    ASSERT_EQ(call("fetch", data_url).value, json::value(rid));
    ASSERT_TRUE(call("fetch_send", {{"rid", rid}}).ok);
  }
  const auto part = call("fetch_read_body_part", {{"rid", 0}});
  ASSERT_TRUE(part.ok && part.bytes);
  EXPECT_EQ(*part.bytes, (std::vector<std::uint8_t>{'H', 'i'}));
  // After the only part, the next read is still ok but carries an empty byte array, which marks
  // the end of the body.
  const auto end = call("fetch_read_body_part", {{"rid", 0}});
  ASSERT_TRUE(end.ok && end.bytes);
  EXPECT_TRUE(end.bytes->empty());

  const auto canceled = call("fetch_cancel_body", {{"rid", 1}});
  ASSERT_TRUE(canceled.ok);
  EXPECT_TRUE(canceled.value.is_null());
  // After cancel_body, id 1 is gone, so both a part read and a second cancel are refused with the
  // invalid-id text.
  for (const std::string command : {"fetch_read_body_part", "fetch_cancel_body"})
    EXPECT_EQ(error_text(call(command, {{"rid", 1}})), "invalid request id: 1") << command;
}

// The request is canceled before it is sent, so it never connects; send then reports the cancel
// instead of an invalid id.
TEST_F(InvokeCommands, CancelAnswersNullAndSendThenFails) {
  manage_state();
  // Optional arguments may also be left out.
  ASSERT_TRUE(call("fetch", {{"method", "POST"}, {"url", "http://127.0.0.1:9/"}, {"headers", json::array{}}}).ok);
  const auto canceled = call("fetch_cancel", {{"rid", 0}});
  ASSERT_TRUE(canceled.ok);
  EXPECT_TRUE(canceled.value.is_null());
  EXPECT_EQ(error_text(call("fetch_send", {{"rid", 0}})), "Request canceled");
}

TEST_F(InvokeCommands, ArgumentErrorsNameTheKeyBeforeAnythingRuns) {
  manage_state();
  const json::object good{{"method", "GET"}, {"url", "data:,x"}, {"headers", json::array{}}};
  // Each pair names one key and a value that fetch is expected to refuse for that key.
  const std::pair<std::string, json::value> bad[] = {
      {"url", "not a url"},          {"url", 5},
      {"method", nullptr},           {"headers", json::array{json::array{"only-name"}}},
      {"data", json::array{1, 300}}, {"connectTimeout", -1},
      {"maxRedirections", "ten"},
  };
  for (const auto& [key, value] : bad) {
    // A fresh copy of the good arguments each time, so every case differs from a valid call in
    // exactly one key.
    auto args = good;
    args[key] = value;
    const auto text = error_text(call("fetch", args));
    EXPECT_TRUE(text.starts_with("command fetch refused argument " + key + ": ")) << key << ": " << text;
  }
  // A missing rid and a negative rid are both refused by argument reading, which names rid as the
  // bad key.
  EXPECT_TRUE(error_text(call("fetch_send", {})).starts_with("command fetch_send refused argument rid: "));
  EXPECT_TRUE(
      error_text(call("fetch_cancel", {{"rid", -3}})).starts_with("command fetch_cancel refused argument rid: "));
  // Nothing ran: the first good call still gets id 0.
  EXPECT_EQ(call("fetch", good).value, json::value(0));
}

// Requests belong to the page of the window that made them. A page load in "main" ends only main's
// requests, and destroying "other" ends that window's requests. Ids keep counting across pages:
// after 0 and 1 the next is 2.
TEST_F(InvokeCommands, APageLoadInAWindowEndsTheRequestsItsFormerPageMade) {
  manage_state();
  const json::object data_url{{"method", "GET"}, {"url", "data:,Hi"}, {"headers", json::array{}}};
  ASSERT_EQ(call("fetch", data_url, "main").value, json::value(0));
  ASSERT_EQ(call("fetch", data_url, "other").value, json::value(1));
  core->on_page_load("main");
  EXPECT_EQ(error_text(call("fetch_send", {{"rid", 0}})), "invalid request id: 0");
  EXPECT_TRUE(call("fetch_send", {{"rid", 1}}, "other").ok);
  // The window's new page starts afresh.
  ASSERT_EQ(call("fetch", data_url, "main").value, json::value(2));
  EXPECT_TRUE(call("fetch_send", {{"rid", 2}}).ok);
  core->on_window_event("other", shell::WindowEventKind::Destroyed);
  EXPECT_EQ(error_text(call("fetch_read_body", {{"rid", 1}})), "invalid request id: 1");
}

// No manage_state here, so every command meets the missing HTTP state.
TEST_F(InvokeCommands, BeforeTheStateExistsCommandsAreRefused) {
  EXPECT_EQ(error_text(call("fetch_send", {{"rid", 0}})), "the HTTP commands are not ready yet");
}

}  // namespace
}  // namespace kestrolune::http
