#pragma once
// Absolute URLs as the page's URL parser writes them. Web URLs allow a few characters
// that the URI grammar does not (spaces in data: URLs, "|" or "^" in paths), so http(s)
// URLs are percent-encoded where needed before parsing, and every other scheme keeps
// its text unchanged after the scheme.
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrolune::http {

class UrlError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct WebUrl {
  std::string text;        // the serialised URL
  std::string scheme;      // lower case, without ":"
  std::string host;        // http(s) only, lower case
  std::uint16_t port = 0;  // http(s) only, the effective port

  bool is_http() const { return scheme == "http" || scheme == "https"; }
  bool same_origin(const WebUrl& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// Throws UrlError when the input is not an absolute URL.
WebUrl parse_web_url(std::string_view input);
// Resolves a Location header against the URL it came from. Throws UrlError.
WebUrl resolve_web_url(const WebUrl& base, std::string_view reference);

}  // namespace kestrolune::http
