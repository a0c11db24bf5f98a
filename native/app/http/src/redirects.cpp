/*
 * Decides whether a response is a redirect to follow, and rewrites the request plan for the next
 * hop by changing its method, body, headers and URL, in that order.
 */
#include "redirects.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrolune::http::detail {
namespace {

void remove_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const auto& h) { return std::find(names.begin(), names.end(), h.first) != names.end(); });
}

}  // namespace

std::optional<std::string> redirect_location(std::uint16_t status, const HeaderList& headers) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
  // Only the exact lowercase name matches, which is how Transfer::header_line stores names; the
  // first match wins.
  for (const auto& [name, value] : headers)
    if (name == "location") return value;
  return std::nullopt;
}

void apply_redirect(HttpRequestPlan& plan, std::uint16_t status, WebUrl next) {
  // For example, a 303 after PUT becomes GET, a 303 after HEAD stays HEAD, and a 302 after PUT
  // keeps PUT and its body.
  const bool to_get = (status == 303 && plan.method != "GET" && plan.method != "HEAD") ||
                      ((status == 301 || status == 302) && plan.method == "POST");
  if (to_get) {
    plan.method = "GET";
    plan.body.reset();
    remove_headers(plan.headers,
                   {"content-length", "content-type", "content-encoding", "content-language", "content-location"});
  }
  // This compares against the old URL, so it must run before plan.url is replaced.
  if (!plan.url.same_origin(next)) remove_headers(plan.headers, {"authorization", "cookie", "proxy-authorization"});
  plan.url = std::move(next);
}

}  // namespace kestrolune::http::detail
