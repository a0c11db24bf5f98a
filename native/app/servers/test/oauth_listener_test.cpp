/*
 * Tests start_oauth_authorize. It starts a local listener, hands the page URL with ?state= and the
 * authorize state to a UrlOpener, and returns a stream that yields the JSON decoded from the first
 * valid token callback. The fixture records, under a mutex, every URL given to the opener, and
 * reads the listener's port back from the state of the first recorded URL. Callbacks arrive as GET
 * / with a token query parameter holding Base64 of JSON. Bad callbacks are refused and the
 * listener keeps waiting. Non-web URLs and opener failures make start throw with
 * open_failure_text. The last test runs the system xdg-open against a fake browser registered
 * through XDG settings.
 */
#include "kestrolune/common/base64.hpp"
#include "kestrolune/servers/sign_in_listeners.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace kestrolune::servers::test {
namespace {

namespace json = boost::json;
using common::base64_decode;
using common::base64_encode;

const std::string page = "https://id.example/oauth/authorize";

// "%2B" etc. for the Base64 characters that form-URL decoding would change.
std::string query_escape(const std::string& text) {
  std::string out;
  // Base64 text uses only letters, digits and these three characters, so escaping just these is
  // enough for a query value.
  for (char c : text) {
    if (c == '+') out += "%2B";
    else if (c == '/') out += "%2F";
    else if (c == '=') out += "%3D";
    else out += c;
  }
  return out;
}

struct OAuthListenerTest : ::testing::Test {
  asio::thread_pool pool{2};
  std::mutex mutex;
  std::vector<std::string> opened;
  // The opener's answer; false makes start treat the open as failed.
  bool open_answer = true;
  std::unique_ptr<Puller> items;

  // The callback captures this, so it must not outlive the fixture. It records each URL and
  // answers open_answer.
  UrlOpener opener() {
    return [this](const std::string& url) {
      std::lock_guard lock(mutex);
      opened.push_back(url);
      return open_answer;
    };
  }
  void start(const std::string& url = page) {
    items = std::make_unique<Puller>(start_oauth_authorize(pool.get_executor(), url, opener()));
  }
  void TearDown() override {
    if (items) items->stream().stop();
  }
  // The listener's port, read back from the state of the opened URL.
  std::uint16_t port() {
    std::lock_guard lock(mutex);
    // at(0) throws when nothing has been opened, so port() is valid only after start has opened a
    // URL. URLs recorded by later starts are ignored here.
    return port_of(opened.at(0));
  }
  static std::uint16_t port_of(const std::string& url) {
    // Takes the text after ?state= (7 characters), Base64-decodes it and reads port from the JSON.
    // value() is taken directly, so a state that does not decode ends the test with an exception.
    auto state = base64_decode(url.substr(url.find("?state=") + 7));
    return static_cast<std::uint16_t>(json::parse(state.value()).at("port").as_int64());
  }
};

TEST_F(OAuthListenerTest, OpensThePageWithTheStateAndDeliversTheDecodedToken) {
  start();
  ASSERT_EQ(opened.size(), 1u);
  // The opened URL must be exactly the page plus the state for the port the listener bound.
  EXPECT_EQ(opened[0], page + "?state=" + authorize_state(port()));
  EXPECT_TRUE(is_listening(port())) << "the listener runs before the page is opened";

  // Chosen so its Base64 form holds at least one of +, / and =, as asserted next. query_escape
  // then encodes them, so the listener must form-decode the value back.
  const json::value token = json::parse(R"({"access_token":"a?b>c~","expires":[1,2.5,null],"ok":true})");
  const std::string encoded = base64_encode(json::serialize(token));
  ASSERT_NE(encoded.find_first_of("+/="), std::string::npos) << "the token exercises form decoding";
  const auto answer = curl(port(), "/?from=provider&token=" + query_escape(encoded));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "You can return to kestrolune!");
  EXPECT_EQ(answer.headers.at("content-type"), "text/plain; charset=utf-8");
  // The item is the decoded JSON, compared as a value with the original.
  EXPECT_EQ(items->item(), token);
  EXPECT_EQ(items->next(1s).status, Puller::Status::ended);
  EXPECT_TRUE(eventually([&] { return !is_listening(port()); }, 2s)) << "the listener is closed afterwards";
}

TEST_F(OAuthListenerTest, BadCallbacksAreRefusedAndTheListenerKeepsWaiting) {
  start();
  const std::string plus_unescaped = base64_encode(R"({"k":">>>"})");  // "eyJrIjoiPj4+In0=": holds a "+"
  ASSERT_NE(plus_unescaped.find('+'), std::string::npos);
  struct Case {
    std::string target;
    int status;
    std::string prefix;
  };
  // A missing or undecodable token parameter gets a fixed error prefix. Tokens that are not
  // Base64, not canonical, not JSON, or damaged by a + read as a space get 400 with any body.
  const std::vector<Case> cases{
      {"/", 400, "Failed to deserialize query string: missing field `token`"},
      {"/?tok=abc", 400, "Failed to deserialize query string: missing field `token`"},
      {"/?token=%ZZ", 400, "Failed to deserialize query string: "},
      {"/?token=not*base64", 400, ""},
      {"/?token=Zm9=", 400, ""},  // not canonical
      {"/?token=" + query_escape(base64_encode("not json")), 400, ""},
      {"/?token=" + plus_unescaped, 400, ""},  // "+" reads as a space
      {"/elsewhere", 404, ""},
  };
  for (const auto& c : cases) {
    const auto answer = curl(port(), c.target);
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_TRUE(answer.body.starts_with(c.prefix)) << c.target << " -> " << answer.body;
  }
  // A POST to the callback path gets 405, which is distinct from the 404 for unknown paths.
  EXPECT_EQ(curl(port(), "/", {"-X", "POST"}).status, 405);
  EXPECT_EQ(items->next(150ms).status, Puller::Status::timeout);

  // The same token, properly escaped, is accepted, which shows the refusals above did not end the
  // listener.
  EXPECT_EQ(curl(port(), "/?token=" + query_escape(plus_unescaped)).status, 200);
  EXPECT_EQ(items->item(), json::parse(R"({"k":">>>"})"));
}

TEST_F(OAuthListenerTest, CrossOriginHeadersOnlyOnOtherPaths) {
  start();
  const std::string origin{web_service_origin()};
  // The callback path carries no CORS headers even for the service origin. Other paths echo the
  // service origin, even on a 404, but never a foreign one.
  const auto callback = curl(port(), "/", {"-H", "Origin: " + origin});
  EXPECT_FALSE(callback.headers.contains("access-control-allow-origin"));
  EXPECT_FALSE(callback.headers.contains("access-control-allow-credentials"));
  const auto other = curl(port(), "/other", {"-H", "Origin: " + origin});
  EXPECT_EQ(other.status, 404);
  EXPECT_EQ(other.headers.at("access-control-allow-origin"), origin);
  const auto foreign = curl(port(), "/other", {"-H", "Origin: https://attacker.example"});
  EXPECT_FALSE(foreign.headers.contains("access-control-allow-origin"));
}

TEST_F(OAuthListenerTest, OnlyWebUrlsAreHandedToTheSystem) {
  for (const std::string url :
       {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://example.com/", "smb://host/share", ""}) {
    // Each non-web URL must make start throw with open_failure_text; the emptiness check after the
    // loop confirms the opener was never called.
    try {
      start(url);
      ADD_FAILURE() << url << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), open_failure_text) << url;
    }
  }
  EXPECT_TRUE(opened.empty()) << "nothing was opened";

  // Valid web URLs that a stricter pattern would refuse are opened as given.
  for (const std::string url : {"HTTPS://ID.EXAMPLE/oauth/authorize", "Http://id.example/a", "https://-id.example/a"}) {
    // Reassigning items destroys the previous Puller, and each stream is stopped at the end of its
    // round so its listener closes.
    start(url);
    ASSERT_FALSE(opened.empty()) << url;
    // port() reads the first recorded URL, so the port is taken from the latest one instead.
    EXPECT_EQ(opened.back(), url + "?state=" + authorize_state(port_of(opened.back()))) << url;
    items->stream().stop();
  }
}

TEST_F(OAuthListenerTest, AnOpenFailureShutsTheListenerDown) {
  // The opener reports failure, so start must throw and the listener it had already started must
  // close. port() still works because the URL was recorded before the failure.
  open_answer = false;
  try {
    start();
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), open_failure_text);
  }
  EXPECT_TRUE(eventually([&] { return !is_listening(port()); }, 2s));
}

TEST_F(OAuthListenerTest, StoppingBeforeTheCallbackClosesTheListener) {
  start();
  EXPECT_TRUE(is_listening(port()));
  items->stream().stop();
  EXPECT_TRUE(eventually([&] { return !is_listening(port()); }, 2s));
  EXPECT_EQ(items->next(1s).status, Puller::Status::ended);
}

// A fake browser, registered as the default handler of web URLs in a temporary XDG
// configuration, reads the state from the URL it is given and calls back with a token.
TEST_F(OAuthListenerTest, AFakeDefaultBrowserCompletesTheSignIn) {
  namespace fs = std::filesystem;
  // The process id keeps parallel runs apart, and remove_all first clears what an earlier run with
  // the same id left behind.
  const fs::path dir = fs::temp_directory_path() / ("kl-oauth-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "config");
  fs::create_directories(dir / "data/applications");
  const std::string token = base64_encode(R"({"provider":"example","token":"t0k"})");
  // The fake browser writes the URL it received to opened.txt and cuts out the text after the last
  // state=. It gets the port from that text with base64 and sed, then calls the listener with the
  // escaped token and saves the answer to answer.txt.
  std::ofstream(dir / "browser.sh") << "#!/bin/sh\n"
                                    << "echo \"$1\" > '" << (dir / "opened.txt").string() << "'\n"
                                    << "port=$(printf '%s' \"${1##*state=}\" | base64 -d | "
                                       "sed 's/.*\"port\":\\([0-9]*\\).*/\\1/')\n"
                                    << "curl -s \"http://127.0.0.1:$port/?token=" << query_escape(token) << "\" > '"
                                    << (dir / "answer.txt").string() << "'\n";
  // owner_all gives the owner read, write and execute rights, so the script can be run as a
  // program.
  fs::permissions(dir / "browser.sh", fs::perms::owner_all);
  // mimeapps.list under XDG_CONFIG_HOME names the fake desktop entry as the default handler for
  // http and https URLs.
  std::ofstream(dir / "config/mimeapps.list") << "[Default Applications]\n"
                                              << "x-scheme-handler/https=kl-fake-browser.desktop\n"
                                              << "x-scheme-handler/http=kl-fake-browser.desktop\n";
  std::ofstream(dir / "data/applications/kl-fake-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" << (dir / "browser.sh").string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";

  const char* display = std::getenv("DISPLAY");
  // XDG_CURRENT_DESKTOP is set empty so no desktop-specific opener is picked, and DISPLAY falls
  // back to :0 when it is unset or empty. These entries are appended after the inherited
  // environment.
  const std::vector<std::string> env{
      "XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_DATA_HOME=" + (dir / "data").string(),
      "XDG_DATA_DIRS=" + (dir / "data").string(),
      "XDG_CURRENT_DESKTOP=", "DISPLAY=" + std::string(display && *display ? display : ":0")};
  // An open counts as successful when xdg-open exits with 0.
  UrlOpener system_open = [&](const std::string& url) { return run_process({"xdg-open", url}, env).exit_code == 0; };
  items = std::make_unique<Puller>(start_oauth_authorize(pool.get_executor(), page, system_open));
  // 10 s leaves time for xdg-open, the shell script and curl to run.
  EXPECT_EQ(items->item(10s), json::parse(R"({"provider":"example","token":"t0k"})"));
  // Waits for the file to be non-empty, because the script's redirection creates it before curl
  // has written anything.
  EXPECT_TRUE(eventually([&] { return fs::exists(dir / "answer.txt") && fs::file_size(dir / "answer.txt") > 0; }));
  std::string opened_url, answer;
  std::getline(std::ifstream(dir / "opened.txt"), opened_url);
  std::getline(std::ifstream(dir / "answer.txt"), answer);
  EXPECT_TRUE(opened_url.starts_with(page + "?state=")) << opened_url;
  EXPECT_EQ(answer, "You can return to kestrolune!");
  // Reads the port from the state the browser actually received, to confirm that listener has
  // closed.
  const auto state = json::parse(base64_decode(opened_url.substr(opened_url.find("?state=") + 7)).value());
  const auto port = static_cast<std::uint16_t>(state.at("port").as_int64());
  EXPECT_TRUE(eventually([&] { return !is_listening(port); }, 2s));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrolune::servers::test
