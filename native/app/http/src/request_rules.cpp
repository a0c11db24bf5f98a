/*
 * Checks and normalizes a page's request headers. collect_headers merges repeated names so that
 * the last value wins. outgoing_headers then validates each pair, lowercases its name, drops the
 * names it sets itself and appends defaults. outgoing_headers does not merge duplicates, so its
 * input should come from collect_headers.
 */
#include "kestrolune/http/request_rules.hpp"

#include "kestrolune/common/ascii.hpp"
#include "kestrolune/http/fetch_error.hpp"

#include <algorithm>

namespace kestrolune::http {
namespace {

bool is_token_char(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

bool valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Rejects control bytes other than tab, and DEL; bytes from 128 up pass, so UTF-8 text is
    // accepted.
    return (u < 32 && u != '\t') || u == 127;
  });
}

bool has_exact(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; });
}

}  // namespace

bool is_valid_method(std::string_view method) { return is_token(method); }

HeaderList collect_headers(const HeaderList& given) {
  HeaderList collected;
  for (const auto& [name, value] : given) {
    auto it =
        std::find_if(collected.begin(), collected.end(), [&name = name](const auto& h) { return h.first == name; });
    if (it != collected.end()) it->second = value;
    else collected.emplace_back(name, value);
  }
  return collected;
}

HeaderList outgoing_headers(std::string_view method, const HeaderList& collected, bool has_body) {
  HeaderList out;
  for (const auto& [name, value] : collected) {
    if (!is_token(name)) throw FetchError("invalid HTTP header name");
    if (!valid_header_value(value)) throw FetchError("failed to parse header value");
    std::string lowered = common::ascii_lower(name);
    // A page's host and content-length are dropped whatever their value.
    if (lowered == "host" || lowered == "content-length") continue;
    out.emplace_back(std::move(lowered), value);
  }
  // A POST or PUT without a body still announces an explicit zero length.
  if ((method == "POST" || method == "PUT") && !has_body) out.emplace_back("content-length", "0");
  // collected still holds names as the page spelled them, so only exactly "range" or "user-agent"
  // matches here; "Range" does not.
  if (has_exact(collected, "range")) out.emplace_back("accept-encoding", "identity");
  if (!has_exact(collected, "user-agent")) out.emplace_back("user-agent", "kalio");
  return out;
}

}  // namespace kestrolune::http
