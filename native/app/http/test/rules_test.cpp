// The parts of "fetch" that need no network: texts, data: URLs, URLs and header rules.
#include "kestrolune/http/data_url.hpp"
#include "kestrolune/http/fetch_error.hpp"
#include "kestrolune/http/reason_phrase.hpp"
#include "kestrolune/http/request_rules.hpp"
#include "kestrolune/http/utf8_check.hpp"
#include "kestrolune/http/web_url.hpp"
#include "support/exchange.hpp"

#include <gtest/gtest.h>

namespace kestrolune::http {
namespace {

using test::error_of;

// Codes without a registered phrase answer an empty string, whether they fall inside 100–599, like
// 299 and 599, or outside it, like 0 and 999.
TEST(ReasonPhrase, RegisteredCodesHaveTheirPhraseOthersNone) {
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {200, "OK"},
      {204, "No Content"},
      {302, "Found"},
      {404, "Not Found"},
      {418, "I'm a teapot"},
      {500, "Internal Server Error"},
      {299, ""},
      {0, ""},
      {599, ""},
      {999, ""},
  };
  for (const auto& [code, phrase] : cases) EXPECT_EQ(reason_phrase(code), phrase) << code;
}

// A valid input gives no error, and value_or maps that to "". An error names how many bytes form
// the bad sequence and where it starts. For example, "x\xE2\x82y" counts the lead at index 1 and
// its one good continuation, 2 bytes, before "y" breaks it. A sequence cut off at the end of the
// input gives the "incomplete" text instead.
TEST(Utf8Check, ReportsValidPrefixAndSequenceLength) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", ""},
      {"gr\xC3\xBC\xC3\x9F", ""},
      {"\xF0\x9F\x98\x80", ""},
      {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},          // overlong lead
      {"x\xE2\x82", "incomplete utf-8 byte sequence from index 1"},            // cut short
      {"x\xE2\x82y", "invalid utf-8 sequence of 2 bytes from index 1"},        // bad third byte
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"\xF0\x9F\x98z", "invalid utf-8 sequence of 3 bytes from index 0"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(utf8_error(input).value_or(""), expected) << input;
}

// The cases cover these rules. A missing or invalid type becomes text/plain;charset=US-ASCII, but
// a lone charset parameter keeps text/plain with that charset. The fragment is dropped. A bad
// percent escape such as %zz stays as written. The type and parameter names are lowercased and
// quotes are removed. The base64 marker ignores case and surrounding spaces. Base64 skips
// whitespace, while a parameter like base64x is not the marker, so its body stays literal.
TEST(DataUrl, TypeAndBodyAsBrowsersReadThem) {
  struct Case {
    std::string url, type, body;
  };
  const Case cases[] = {
      {"data:,Hello", "text/plain;charset=US-ASCII", "Hello"},
      {"data:,Hello World#frag", "text/plain;charset=US-ASCII", "Hello World"},
      {"data:text/html,%3Cb%3E%zz", "text/html", "<b>%zz"},
      {"data:TEXT/Plain ; Charset=\"utf-8\" ;x=1,a", "text/plain;charset=utf-8;x=1", "a"},
      {"data:;charset=utf-8,a", "text/plain;charset=utf-8", "a"},
      {"data:text/plain;base64,SGVs bG8", "text/plain", "Hello"},
      {"data:application/octet-stream;  BASE64,AAE=", "application/octet-stream", std::string("\0\1", 2)},
      {"data:;base64,SGk=", "text/plain;charset=US-ASCII", "Hi"},
      {"data:notatype,x", "text/plain;charset=US-ASCII", "x"},
      {"data:text/plain;base64x,SGk=", "text/plain", "SGk="},
  };
  for (const auto& c : cases) {
    const auto content = process_data_url(c.url);
    EXPECT_EQ(content.mime_type, c.type) << c.url;
    EXPECT_EQ(std::string(content.body.begin(), content.body.end()), c.body) << c.url;
  }
  // Without a comma there is no body, so processing fails; a character outside base64 fails at the
  // decoding step instead.
  EXPECT_EQ(error_of([] { process_data_url("data:text/plain"); }), "failed to process data url");
  EXPECT_EQ(error_of([] { process_data_url("data:;base64,SGV*bG8="); }), "failed to decode data url into bytes");
}

// For http and https, scheme and host are lowercased, and a default port, an empty port or leading
// zeros are dropped. An empty path becomes "/". Surrounding whitespace is trimmed, and a space,
// "|" and a lone "%" are percent-encoded. Other schemes only have their scheme lowercased.
TEST(WebUrl, HttpUrlsAreNormalisedOtherSchemesKeptAsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"HTTP://Example.COM", "http://example.com/"},
      {"http://example.com:80/a?b#c", "http://example.com/a?b#c"},
      {"https://example.com:443/", "https://example.com/"},
      {"https://example.com:8443/x", "https://example.com:8443/x"},
      {"  http://example.com/a b|c\n ", "http://example.com/a%20b%7Cc"},
      {"http://example.com/100%", "http://example.com/100%25"},
      {"data:,Hello World", "data:,Hello World"},
      {"FTP://host/file", "ftp://host/file"},
      {"http://a.test:/x", "http://a.test/x"},
      {"http://a.test:0080/", "http://a.test/"},
      {"http://a.test:65535/", "http://a.test:65535/"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(parse_web_url(input).text, expected) << input;
  // A port that is not digits, or above 65535, does not parse; written back out, the first
  // three would request another host (api.test.evil.test) and the last another port.
  const char* bad_ports[] = {"http://api.test:.evil.test/steal", "http://api.test:80.evil.test/steal",
                             "http://api.test:%2eevil.test/steal", "http://a.test:108663/", "http://a.test:65536/"};
  // No scheme, a relative path, a missing host and a scheme starting with a digit all throw
  // UrlError.
  for (const char* bad : {"", "/relative", "example.com", "http://", "1http://x/"})
    EXPECT_THROW(parse_web_url(bad), UrlError) << bad;
  for (const char* bad : bad_ports) EXPECT_THROW(parse_web_url(bad), UrlError) << bad;

  const auto base = parse_web_url("http://a.example:8080/dir/page?q");
  EXPECT_EQ(resolve_web_url(base, "other").text, "http://a.example:8080/dir/other");
  EXPECT_EQ(resolve_web_url(base, "/root").text, "http://a.example:8080/root");
  EXPECT_EQ(resolve_web_url(base, "//b.example/x").text, "http://b.example/x");
  EXPECT_EQ(resolve_web_url(base, "ftp://c.example/").scheme, "ftp");
  for (const char* bad : bad_ports) EXPECT_THROW(resolve_web_url(base, bad), UrlError) << bad;
  EXPECT_THROW(resolve_web_url(base, "//a.example:.evil.test/x"), UrlError);
  // Same origin means the same scheme, host and port, with the host compared case-insensitively.
  EXPECT_TRUE(base.same_origin(parse_web_url("http://A.example:8080/else")));
  EXPECT_FALSE(base.same_origin(parse_web_url("http://a.example:8081/dir")));
  EXPECT_FALSE(base.same_origin(parse_web_url("https://a.example:8080/dir")));
}

TEST(RequestRules, MethodsAreHttpTokens) {
  // Methods are tokens in any case, and "-" is allowed. An empty string, a space, a newline,
  // parentheses and a non-ASCII byte are all rejected.
  for (const char* ok : {"GET", "get", "PATCH", "PROPFIND", "M-SEARCH"}) EXPECT_TRUE(is_valid_method(ok)) << ok;
  for (const char* bad : {"", "GE T", "GET\n", "(GET)", "G\xC3\xA9T"}) EXPECT_FALSE(is_valid_method(bad)) << bad;
}

TEST(RequestRules, RepeatedNameKeepsLastValueExactNamesStayApart) {
  // Duplicates collapse only when names match exactly, and the last value takes the first one's
  // place: x-a 1, X-A 2, x-a 3 becomes x-a 3, X-A 2.
  const HeaderList given{{"x-a", "1"}, {"X-A", "2"}, {"x-a", "3"}};
  EXPECT_EQ(collect_headers(given), (HeaderList{{"x-a", "3"}, {"X-A", "2"}}));
}

TEST(RequestRules, OutgoingHeaders) {
  struct Case {
    std::string method;
    HeaderList given;
    bool body;
    HeaderList expected;
  };
  // The cases cover these rules. user-agent "kalio" is added unless "user-agent" is given exactly
  // in lowercase; a given "User-Agent" is lowercased and kept beside the default. Only uppercase
  // POST and PUT without a body get content-length 0. A range header adds accept-encoding
  // identity. Given Host and Content-Length are dropped, and other names are lowercased with their
  // values kept byte for byte.
  const Case cases[] = {
      {"GET", {}, false, {{"user-agent", "kalio"}}},
      {"POST", {}, false, {{"content-length", "0"}, {"user-agent", "kalio"}}},
      {"PUT", {}, false, {{"content-length", "0"}, {"user-agent", "kalio"}}},
      {"POST", {}, true, {{"user-agent", "kalio"}}},
      {"post", {}, false, {{"user-agent", "kalio"}}},  // only the exact standard names
      {"GET", {{"user-agent", "mine"}}, false, {{"user-agent", "mine"}}},
      {"GET", {{"User-Agent", "mine"}}, false, {{"user-agent", "mine"}, {"user-agent", "kalio"}}},
      {"GET",
       {{"range", "bytes=0-1"}},
       false,
       {{"range", "bytes=0-1"}, {"accept-encoding", "identity"}, {"user-agent", "kalio"}}},
      {"GET",
       {{"Host", "evil"}, {"CONTENT-LENGTH", "9"}, {"X-Tab", "a\tb\xC3\xA9"}},
       false,
       {{"x-tab", "a\tb\xC3\xA9"}, {"user-agent", "kalio"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(outgoing_headers(c.method, c.given, c.body), c.expected) << c.method;

  // Header names fail on a space or when empty. Values fail on a newline, DEL (0x7f) or an
  // embedded NUL, the last built with an explicit length of 3.
  const std::pair<HeaderList, std::string> errors[] = {
      {{{"bad name", "x"}}, "invalid HTTP header name"},
      {{{"", "x"}}, "invalid HTTP header name"},
      {{{"x", "a\nb"}}, "failed to parse header value"},
      {{{"x", "a\x7f"}}, "failed to parse header value"},
      {{{"x", std::string("a\0b", 3)}}, "failed to parse header value"},
  };
  for (const auto& [given, text] : errors)
    EXPECT_EQ(error_of([&given = given] { outgoing_headers("GET", given, false); }), text) << given.front().first;
}

}  // namespace
}  // namespace kestrolune::http
