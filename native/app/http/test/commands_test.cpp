// The four commands against a real local HTTP server, with curl as the reference client.
#include "kestrolune/common/ascii.hpp"
#include "support/exchange.hpp"
#include "support/peer_process.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace kestrolune::http {
namespace {

using test::CommandRunner;
using test::error_of;
using test::Exchange;
using test::run_command;

// Each test gets its own peer server process and runner, because gtest builds a new fixture per
// test. url() prefixes the peer's base, so a path such as "/echo" reaches that peer.
class Commands : public ::testing::Test {
 protected:
  test::PeerProcess peer = test::start_http_peer();
  CommandRunner runner;

  std::string url(const std::string& path) const { return peer.base() + path; }

  // The request headers the server saw, names lower-cased, in the order received.
  HeaderList echoed_headers(const Exchange& exchange) {
    // The /echo route answers with JSON whose "headers" array holds [name, value] pairs. Names are
    // lower-cased here so that the cases can compare them whatever case the server reports.
    const auto info = boost::json::parse(exchange.text()).as_object();
    HeaderList out;
    for (const auto& pair : info.at("headers").as_array()) {
      out.emplace_back(common::ascii_lower(pair.as_array()[0].as_string()),
                       std::string(pair.as_array()[1].as_string()));
    }
    return out;
  }
  // Collects every value of one name in the order given, so a test can tell zero, one and repeated
  // occurrences apart. The name is compared exactly, so callers pass it lower-cased.
  static std::vector<std::string> values(const HeaderList& headers, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers)
      if (n == name) out.push_back(v);
    return out;
  }
  // Status code curl reports for a URL, following redirects like the commands do by default.
  std::string curl_status(const std::string& path, const std::string& flags = "") {
    // -o /dev/null drops the body and -w '%{http_code}' prints only the status code. The flags go
    // before the quoted URL, e.g. "-L --max-redirs 1".
    return run_command("curl -s -o /dev/null -w '%{http_code}' " + flags + " '" + url(path) + "'");
  }
};

TEST_F(Commands, RequestHeadersFollowTheRules) {
  struct Case {
    std::string name, method;
    HeaderList given;
    std::optional<std::string> data;
    HeaderList expected;              // each (name, value) must occur exactly once
    std::vector<std::string> absent;  // names that must not occur
  };
  const Case cases[] = {
      {"plain GET",
       "GET",
       {},
       {},
       {{"user-agent", "kalio"}, {"accept", "*/*"}},
       {"content-length", "expect", "content-type", "accept-encoding"}},
      {"POST without body", "POST", {}, {}, {{"content-length", "0"}, {"user-agent", "kalio"}}, {"content-type"}},
      {"PUT without body", "PUT", {}, {}, {{"content-length", "0"}}, {}},
      {"DELETE without body", "DELETE", {}, {}, {{"user-agent", "kalio"}}, {"content-length"}},
      {"POST with body", "POST", {}, std::string(2000, 'x'), {{"content-length", "2000"}}, {"expect", "content-type"}},
      {"page's user-agent and accept",
       "GET",
       {{"user-agent", "mine"}, {"accept", "application/json"}},
       {},
       {{"user-agent", "mine"}, {"accept", "application/json"}},
       {}},
      {"range", "GET", {{"range", "bytes=0-3"}}, {}, {{"accept-encoding", "identity"}, {"range", "bytes=0-3"}}, {}},
      {"host and content-length dropped",
       "GET",
       {{"Host", "evil.example"}, {"Content-Length", "99"}},
       {},
       {{"host", "127.0.0.1:" + std::to_string(peer.port())}},
       {"content-length"}},
      {"last value wins", "GET", {{"x-a", "1"}, {"x-a", "2"}}, {}, {{"x-a", "2"}}, {}},
      {"empty value", "GET", {{"x-empty", ""}}, {}, {{"x-empty", ""}}, {}},
      {"page's content type",
       "POST",
       {{"content-type", "text/plain;charset=UTF-8"}},
       std::string("hi"),
       {{"content-type", "text/plain;charset=UTF-8"}},
       {}},
  };
  // Each case goes to /echo; when data is set, its characters become the request body bytes.
  for (const auto& c : cases) {
    auto args = CommandRunner::args(c.method, url("/echo"), c.given);
    if (c.data) args.data = std::vector<std::uint8_t>(c.data->begin(), c.data->end());
    const auto exchange = runner.exchange(std::move(args));
    const auto seen = echoed_headers(exchange);
    const auto info = boost::json::parse(exchange.text()).as_object();
    // The method the server saw must be the one given, so a method is sent as written.
    EXPECT_EQ(info.at("method").as_string(), c.method) << c.name;
    // Compared with a one-element vector, so a value sent twice fails as surely as a missing one.
    for (const auto& [name, value] : c.expected)
      EXPECT_EQ(values(seen, name), std::vector<std::string>{value}) << c.name << ": " << name;
    for (const auto& name : c.absent) EXPECT_TRUE(values(seen, name).empty()) << c.name << ": " << name;
  }
}

TEST_F(Commands, IdsCountUpAndAFailedFetchUsesNone) {
  EXPECT_EQ(fetch(runner.state(), CommandRunner::args("GET", url("/echo"))), 0u);
  // An empty method is refused before an id is taken, so the next successful fetch gets 1 right
  // after 0, even for a data: URL.
  EXPECT_FALSE(error_of([&] { fetch(runner.state(), CommandRunner::args("", url("/echo"))); }).empty());
  EXPECT_EQ(fetch(runner.state(), CommandRunner::args("GET", "data:,x")), 1u);
}

// Each case gives the exact error text. The empty method is refused for a data: URL too, so the
// method is checked before the scheme. Header names with spaces and values with line feeds are
// refused at fetch, not at send.
TEST_F(Commands, FetchRefusesBadInput) {
  const std::tuple<std::string, std::string, HeaderList, std::string> cases[] = {
      {"", url("/echo"), {}, "invalid HTTP method"},
      {"", "data:,Hello", {}, "invalid HTTP method"},
      {"GE T", url("/echo"), {}, "invalid HTTP method"},
      {"GET", "ftp://127.0.0.1/file", {}, "scheme ftp not supported"},
      {"GET", "file:///etc/passwd", {}, "scheme file not supported"},
      {"GET", url("/echo"), {{"bad name", "x"}}, "invalid HTTP header name"},
      {"GET", url("/echo"), {{"x-a", "line\nfeed"}}, "failed to parse header value"},
      {"GET", "data:text/plain", {}, "failed to process data url"},
      {"GET", "data:;base64,SGV$bG8=", {}, "failed to decode data url into bytes"},
  };
  for (const auto& [method, target, headers, text] : cases)
    EXPECT_EQ(error_of([&, &method = method, &target = target, &headers = headers] {
                fetch(runner.state(), CommandRunner::args(method, target, headers));
              }),
              text)
        << target;
}

TEST_F(Commands, OneMegabyteBodiesAreByteIdenticalBothWaysAndMatchCurl) {
  // 1 MiB of pseudo-random bytes with a fixed seed (7), so every run sends the same payload and
  // any byte that changes on the way fails the comparison.
  std::vector<std::uint8_t> payload(1 << 20);
  std::mt19937 random(7);
  for (auto& b : payload) b = static_cast<std::uint8_t>(random());

  auto upload = CommandRunner::args("POST", url("/echo-body"), {{"content-type", "application/octet-stream"}});
  upload.data = payload;
  const auto echoed = runner.exchange(std::move(upload));
  EXPECT_EQ(echoed.head.status, 200);
  EXPECT_TRUE(echoed.body == payload);

  // The pid keeps parallel runs from sharing one file. --data-binary @file makes curl post the
  // bytes unchanged, as the reference for the echo.
  const auto file = std::filesystem::temp_directory_path() / ("kl-http-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
  const auto curl_echo = run_command("curl -s --data-binary @" + file.string() + " " + url("/echo-body"));
  std::filesystem::remove(file);
  ASSERT_EQ(curl_echo.size(), payload.size());
  // Sizes are checked first so that a truncated echo fails with a clear message before the full
  // comparison.
  EXPECT_TRUE(curl_echo == std::string(payload.begin(), payload.end()));

  // Both clients fetch the same 1048576 bytes. The download is compared with curl's output as
  // text.
  const auto download = runner.get(url("/bytes/1048576"));
  const auto curl_download = run_command("curl -s " + url("/bytes/1048576"));
  EXPECT_EQ(download.body.size(), 1048576u);
  EXPECT_EQ(download.text(), curl_download);
}

TEST_F(Commands, StatusesAndReasonPhrasesMatchCurlsStatus) {
  const std::tuple<std::string, std::uint16_t, std::string> cases[] = {
      {"/status/404", 404, "Not Found"},    {"/status/204", 204, "No Content"},          {"/status/299", 299, ""},
      {"/status/418", 418, "I'm a teapot"}, {"/status/503", 503, "Service Unavailable"},
  };
  for (const auto& [path, status, text] : cases) {
    const auto exchange = runner.get(url(path));
    EXPECT_EQ(exchange.head.status, status) << path;
    EXPECT_EQ(exchange.head.status_text, text) << path;
    // The same status must come from curl, without -L, for each path.
    EXPECT_EQ(std::to_string(exchange.head.status), curl_status(path)) << path;
    // None of these status routes sends a body.
    EXPECT_TRUE(exchange.body.empty()) << path;
  }
}

TEST_F(Commands, RedirectsWithinAndBeyondTheLimit) {
  // Default limit (10): a chain of three ends at the last URL, as with curl -L.
  auto followed = runner.get(url("/redirect/3"));
  EXPECT_EQ(followed.head.status, 200);
  EXPECT_EQ(followed.head.url, url("/redirect/0"));
  EXPECT_EQ(curl_status("/redirect/3", "-L"), "200");

  // A limit of 2 allows exactly the two hops of /redirect/2.
  auto exactly = CommandRunner::args("GET", url("/redirect/2"));
  exactly.max_redirections = 2;
  EXPECT_EQ(runner.exchange(std::move(exactly)).head.status, 200);

  // With a limit of 1 the first hop to /redirect/1 is followed. The next one, to /redirect/0, is
  // refused, and the error names that target.
  auto beyond = CommandRunner::args("GET", url("/redirect/2"));
  beyond.max_redirections = 1;
  const auto rid = fetch(runner.state(), std::move(beyond));
  const auto text = error_of([&] { runner.send(rid); });
  EXPECT_TRUE(text.starts_with("error following redirect for url (" + url("/redirect/0") + ")")) << text;
  // Only the first three characters of curl's output are compared.
  EXPECT_EQ(curl_status("/redirect/2", "-L --max-redirs 1").substr(0, 3), "302");  // curl gives up too

  // Ten hops are within the default limit of 10; eleven are one too many.
  auto eleven = runner.exchange(CommandRunner::args("GET", url("/redirect/10")));
  EXPECT_EQ(eleven.head.status, 200);
  EXPECT_TRUE(error_of([&] {
                runner.exchange(CommandRunner::args("GET", url("/redirect/11")));
              }).starts_with("error following redirect"));

  // With a limit of 0 the 302 itself is the answer, and head.url stays the requested URL.
  auto none = CommandRunner::args("GET", url("/redirect/1"));
  none.max_redirections = 0;
  const auto unfollowed = runner.exchange(std::move(none));
  EXPECT_EQ(unfollowed.head.status, 302);
  EXPECT_EQ(unfollowed.head.url, url("/redirect/1"));
  // The server and date values vary per run, so they are taken from the response itself. The
  // names, their order and the other two values must match exactly.
  EXPECT_EQ(unfollowed.head.headers, (HeaderList{{"server", unfollowed.head.headers[0].second},
                                                 {"date", unfollowed.head.headers[1].second},
                                                 {"location", "/redirect/0"},
                                                 {"content-length", "0"}}));
}

TEST_F(Commands, RedirectsChangeMethodAsBrowsersDo) {
  // 303 turns any method into GET and 302 turns POST into GET, and both drop the body. 301 with
  // PUT, 307 and 308 keep the method and the three body bytes.
  const std::tuple<std::string, std::string, std::string, std::uint64_t> cases[] = {
      // status, method, method after, body length after
      {"303", "PUT", "GET", 0},   {"302", "POST", "GET", 0},    {"301", "PUT", "PUT", 3},
      {"307", "POST", "POST", 3}, {"308", "PATCH", "PATCH", 3},
  };
  for (const auto& [status, method, after, length] : cases) {
    auto args = CommandRunner::args(method, url("/redirect-to?status=" + status + "&url=/echo"),
                                    {{"content-type", "text/plain"}});
    args.data = std::vector<std::uint8_t>{'a', 'b', 'c'};
    const auto exchange = runner.exchange(std::move(args));
    const auto info = boost::json::parse(exchange.text()).as_object();
    EXPECT_EQ(info.at("method").as_string(), after) << status << " " << method;
    EXPECT_EQ(info.at("bodyLength").as_int64(), static_cast<std::int64_t>(length)) << status << " " << method;
    // content-type travels only with a kept body: one copy when the length is 3, none when it is
    // 0.
    EXPECT_EQ(values(echoed_headers(exchange), "content-type").size(), length ? 1u : 0u) << status << " " << method;
  }
}

TEST_F(Commands, RedirectsOnlyToHttpAndCredentialsStayWithTheirOrigin) {
  // A redirect to a file: URL fails, and the error names that target, not the URL that redirected.
  const auto text = error_of([&] { runner.get(url("/redirect-to?status=302&url=file:///etc/passwd")); });
  EXPECT_TRUE(text.starts_with("error following redirect for url (file:///etc/passwd)")) << text;

  const HeaderList secrets{
      {"authorization", "Bearer t"}, {"cookie", "c=1"}, {"proxy-authorization", "p"}, {"x-keep", "k"}};
  // A redirect within the same origin keeps all four headers, each sent once.
  const auto same = runner.exchange(CommandRunner::args("GET", url("/redirect-to?status=302&url=/echo"), secrets));
  const auto same_seen = echoed_headers(same);
  for (const char* name : {"authorization", "cookie", "proxy-authorization", "x-keep"})
    EXPECT_EQ(values(same_seen, name).size(), 1u) << name;

  // Another port on the same host is another origin; so is another host name.
  auto other = test::start_http_peer();
  // The first target differs only in port; the second, "localhost", differs only in host name from
  // 127.0.0.1. Both drop authorization, cookie and proxy-authorization, but x-keep still arrives.
  for (const std::string& target :
       {other.base() + "/echo", "http://localhost:" + std::to_string(peer.port()) + "/echo"}) {
    const auto cross =
        runner.exchange(CommandRunner::args("GET", url("/redirect-to?status=307&url=" + target), secrets));
    const auto seen = echoed_headers(cross);
    EXPECT_EQ(cross.head.url, target);
    for (const char* name : {"authorization", "cookie", "proxy-authorization"})
      EXPECT_TRUE(values(seen, name).empty()) << target << " " << name;
    EXPECT_EQ(values(seen, "x-keep"), std::vector<std::string>{"k"}) << target;
  }
}

TEST_F(Commands, ResponseHeadersOfOneNameAreAllPassedOn) {
  // /multi sends set-cookie and x-dup twice each; both values reach the head in the order sent.
  const auto exchange = runner.get(url("/multi"));
  EXPECT_EQ(values(exchange.head.headers, "set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_EQ(values(exchange.head.headers, "x-dup"), (std::vector<std::string>{"one", "two"}));
  // Grouped by name, as a header map yields them.
  std::vector<std::string> names;
  for (const auto& h : exchange.head.headers) names.push_back(h.first);
  // The first set-cookie must be followed at once by the second, so headers of one name sit next
  // to each other.
  const auto first = std::find(names.begin(), names.end(), "set-cookie");
  EXPECT_EQ(*(first + 1), "set-cookie");
}

TEST_F(Commands, HeadValueNotUtf8FailsSendAndDiscardsTheResponse) {
  // The /bad-utf8 head holds a value whose byte at index 2 is not valid UTF-8. The send fails with
  // the utf8_error text, and the response is discarded, so the id is gone.
  const auto rid = fetch(runner.state(), CommandRunner::args("GET", url("/bad-utf8")));
  EXPECT_EQ(error_of([&] { runner.send(rid); }), "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(error_of([&] { runner.read_body(rid); }), "invalid request id: " + std::to_string(rid));
}

TEST_F(Commands, HeadRequestsAndExtensionMethods) {
  // /bytes/100 would carry 100 bytes, but a HEAD response has an empty body.
  const auto head = runner.exchange(CommandRunner::args("HEAD", url("/bytes/100")));
  EXPECT_EQ(head.head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // A method outside the usual set is sent as written.
  const auto custom = runner.exchange(CommandRunner::args("PROPFIND", url("/echo")));
  EXPECT_EQ(boost::json::parse(custom.text()).at("method").as_string(), "PROPFIND");
}

TEST_F(Commands, DataUrlIsAnsweredWithoutNetwork) {
  // A data URL with no media type gets text/plain;charset=US-ASCII, status 200 "OK" and
  // kUnfetchedResponseUrl as its url.
  const auto exchange = runner.get("data:,Hello");
  EXPECT_EQ(exchange.head.status, 200);
  EXPECT_EQ(exchange.head.status_text, "OK");
  EXPECT_EQ(exchange.head.headers, (HeaderList{{"content-type", "text/plain;charset=US-ASCII"}}));
  EXPECT_EQ(exchange.head.url, kUnfetchedResponseUrl);
  EXPECT_EQ(exchange.text(), "Hello");
  // to_json writes the keys in the order status, statusText, headers, url, and keeps headers as
  // [name, value] arrays.
  EXPECT_EQ(boost::json::serialize(to_json(exchange.head)),
            R"({"status":200,"statusText":"OK","headers":[["content-type","text/plain;charset=US-ASCII"]],"url":")" +
                std::string(kUnfetchedResponseUrl) + "\"}");
}

TEST_F(Commands, CancelAndTheLifeOfAnId) {
  auto& state = runner.state();
  // A canceled id fails its first send with "Request canceled"; after that the id is unknown.
  const auto canceled = fetch(state, CommandRunner::args("GET", url("/echo")));
  fetch_cancel(state, canceled);
  fetch_cancel(state, canceled);  // canceling again replaces it again
  EXPECT_EQ(error_of([&] { runner.send(canceled); }), "Request canceled");
  EXPECT_EQ(error_of([&] { runner.send(canceled); }), "invalid request id: " + std::to_string(canceled));

  const auto sent = fetch(state, CommandRunner::args("GET", url("/echo")));
  const auto id = std::to_string(sent);
  // Before send there is no response to read, so read_body refuses the id.
  EXPECT_EQ(error_of([&] { runner.read_body(sent); }), "invalid request id: " + id);  // not sent yet
  runner.send(sent);
  // Once sent, the id can no longer be canceled or sent again, and it can be read only once.
  EXPECT_EQ(error_of([&] { fetch_cancel(state, sent); }), "invalid request id: " + id);
  EXPECT_EQ(error_of([&] { runner.send(sent); }), "invalid request id: " + id);
  runner.read_body(sent);
  EXPECT_EQ(error_of([&] { runner.read_body(sent); }), "invalid request id: " + id);
  // An id never handed out is refused with the same text.
  EXPECT_EQ(error_of([&] { fetch_cancel(state, 4242); }), "invalid request id: 4242");
}

TEST_F(Commands, ConnectionRefusedIsASendError) {
  // The peer is started and destroyed inside the block, so its port no longer listens when the
  // request is sent.
  std::string target;
  {
    auto gone = test::start_http_peer();
    target = gone.base() + "/echo";
  }
  const auto rid = fetch(runner.state(), CommandRunner::args("GET", target));
  const auto text = error_of([&] { runner.send(rid); });
  EXPECT_TRUE(text.starts_with("error sending request for url (" + target + "): ")) << text;
}

TEST_F(Commands, ABodyWhoseTransferCodingCannotBeUndoneIsADecodingError) {
  // A valid gzip body is decoded. A broken gzip body and an unknown coding still give a 200 head,
  // and only the body read fails.
  EXPECT_EQ(runner.get(url("/coded/gzip-good")).text(), "hello");
  for (const std::string coding : {"gzip", "x-unknown"}) {
    const std::string target = url("/coded/" + coding);
    const auto rid = fetch(runner.state(), CommandRunner::args("GET", target));
    EXPECT_EQ(runner.send(rid).status, 200) << coding;
    const auto text = error_of([&] { runner.read_body(rid); });
    EXPECT_TRUE(text.starts_with("error decoding response body for url (" + target + "): ")) << text;
  }
}

TEST_F(Commands, AServerThatSwitchesProtocolsFailsTheSendAsAnUpgrade) {
  // Also when the page asked for it: a fetch cannot speak the other protocol.
  const std::string target = url("/switch");
  const auto rid =
      fetch(runner.state(), CommandRunner::args("GET", target, {{"connection", "upgrade"}, {"upgrade", "other"}}));
  // 101 Switching Protocols fails the send even though the request asked for the upgrade.
  EXPECT_EQ(error_of([&] { runner.send(rid); }),
            "error upgrading connection for url (" + target +
                "): the server switched to another protocol (101), which a fetch cannot follow");
}

TEST_F(Commands, ARequestLibcurlCannotSetUpIsABuilderError) {
  // libcurl takes no text option longer than 8,000,000 bytes.
  const auto rid = fetch(runner.state(), CommandRunner::args("GET", url("/echo?q=" + std::string(8'000'000, 'a'))));
  const auto text = error_of([&] { runner.send(rid); });
  EXPECT_TRUE(text.starts_with("builder error: ")) << text.substr(0, 200);
  EXPECT_EQ(error_of([&] { runner.read_body(rid); }), "invalid request id: " + std::to_string(rid));
}

// Sixteen threads share one runner. Thread i asks for 1000*i bytes, so thread 0 gets an empty
// body, and each result proves it got its own answer.
TEST_F(Commands, ConcurrentRequestsGetDistinctIdsAndTheirOwnAnswers) {
  std::vector<std::thread> threads;
  threads.reserve(16);
  std::vector<Exchange> results(16);
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] { results[i] = runner.get(url("/bytes/" + std::to_string(1000 * i))); });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(results[i].body.size(), static_cast<std::size_t>(1000 * i));
  // After sixteen fetches numbered from 0, the next id is 16, so the concurrent fetches took
  // distinct ids with no gap.
  EXPECT_EQ(fetch(runner.state(), CommandRunner::args("GET", "data:,x")), 16u);
}

}  // namespace
}  // namespace kestrolune::http
