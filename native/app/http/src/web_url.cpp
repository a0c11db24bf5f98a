#include "kestrolune/http/web_url.hpp"

#include "kestrolune/common/ascii.hpp"

#include <boost/url.hpp>

#include <algorithm>
#include <optional>

namespace kestrolune::http {
namespace {

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Strips leading and trailing C0 controls and spaces and removes every tab and line
// break, as the URL Standard's parser does.
std::string clean(std::string_view input) {
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Percent-encodes what a web URL may hold but the URI grammar refuses; a backslash is a
// path separator in http(s) URLs.
std::string encode_for_uri(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out.push_back('/');
    } else if (c == '%' && !(i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]))) {
      out += "%25";
    } else if (c <= 0x20 || c >= 0x7F ||
               std::string_view("\"<>^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The text is what curl requests, so it must name the origin that same-origin checks
// (credentials on redirects) were decided on.
void must_name_same_origin(const WebUrl& url) {
  auto reread = boost::urls::parse_uri(url.text);
  if (!reread || common::ascii_lower(reread->encoded_host()) != url.host) throw UrlError("invalid host");
  const auto port =
      reread->has_port() && !reread->port().empty() ? reread->port_number() : (url.scheme == "https" ? 443 : 80);
  if (port != url.port) throw UrlError("invalid port number");
}

// The port as the URL Standard reads it: digits only, at most 65535; empty means the
// scheme's default. The URI parser would wrap a larger number around.
std::optional<std::uint16_t> port_of(const boost::urls::url_view& u) {
  if (!u.has_port() || u.port().empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : u.port()) {
    if (!std::isdigit(static_cast<unsigned char>(c))) throw UrlError("invalid port number");
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) throw UrlError("invalid port number");
  }
  return static_cast<std::uint16_t>(value);
}

// The URI parser takes "host:.rest/path" as a host and a path without its leading "/";
// written out again, that text names another host ("host.rest"). The URL Standard reads
// such an authority as a port that is not a number.
void check_authority(const boost::urls::url_view& u) {
  if (!u.has_authority()) return;
  if (!u.encoded_path().empty() && !u.encoded_path().starts_with('/')) throw UrlError("invalid port number");
  (void)port_of(u);
}

WebUrl from_http_url(const boost::urls::url_view& u) {
  WebUrl result;
  result.scheme = common::ascii_lower(u.scheme());
  if (!u.has_authority() || u.encoded_host().empty()) throw UrlError("empty host");
  check_authority(u);
  result.host = common::ascii_lower(u.encoded_host());
  const std::uint16_t default_port = result.scheme == "https" ? 443 : 80;
  const auto given_port = port_of(u);
  const bool explicit_port = given_port && *given_port != default_port;
  result.port = explicit_port ? *given_port : default_port;

  // Serialised the way the URL Standard writes an http(s) URL.
  result.text = result.scheme + "://";
  if (u.has_userinfo() && !u.encoded_userinfo().empty()) result.text += std::string(u.encoded_userinfo()) + "@";
  result.text += result.host;
  if (explicit_port) result.text += ":" + std::to_string(result.port);
  result.text += u.encoded_path().empty() ? std::string("/") : std::string(u.encoded_path());
  if (u.has_query()) result.text += "?" + std::string(u.encoded_query());
  if (u.has_fragment()) result.text += "#" + std::string(u.encoded_fragment());
  must_name_same_origin(result);
  return result;
}

}  // namespace

WebUrl parse_web_url(std::string_view input) {
  const std::string text = clean(input);
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
    throw UrlError("relative URL without a base");
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      throw UrlError("relative URL without a base");
  }
  const std::string scheme = common::ascii_lower(std::string_view(text).substr(0, colon));
  if (scheme != "http" && scheme != "https") {
    WebUrl result;
    result.scheme = scheme;
    result.text = scheme + text.substr(colon);
    return result;
  }
  const std::string encoded = encode_for_uri(text);  // the parsed view points into it
  auto parsed = boost::urls::parse_uri(encoded);
  if (!parsed) throw UrlError(parsed.error().message());
  return from_http_url(*parsed);
}

WebUrl resolve_web_url(const WebUrl& base, std::string_view reference) {
  const std::string encoded = encode_for_uri(clean(reference));  // the parsed view points into it
  auto ref = boost::urls::parse_uri_reference(encoded);
  if (!ref) throw UrlError(ref.error().message());
  check_authority(*ref);
  auto base_view = boost::urls::parse_uri(base.text);
  if (!base_view) throw UrlError(base_view.error().message());
  boost::urls::url resolved;
  auto ok = boost::urls::resolve(*base_view, *ref, resolved);
  if (!ok) throw UrlError(ok.error().message());
  const std::string scheme = common::ascii_lower(resolved.scheme());
  if (scheme != "http" && scheme != "https") {
    WebUrl result;
    result.scheme = scheme;
    result.text = std::string(resolved.buffer());
    return result;
  }
  return from_http_url(resolved);
}

}  // namespace kestrolune::http
