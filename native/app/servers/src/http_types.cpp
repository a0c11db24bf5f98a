/*
 * Holds the request and reply values that handlers exchange, and a router that picks a handler by
 * exact path and method. Header lookups and replacements match names exactly, so callers pass
 * names already lowercased. The router answers with the first matching route, else 405 with an
 * allow list, else the fallback or 404.
 */
#include "kestrolune/servers/http_types.hpp"

#include <algorithm>

namespace kestrolune::servers {

std::optional<std::string_view> HttpRequest::header(std::string_view lower_name) const {
  // The first header with the name wins, so a repeated header yields only its first value.
  for (const auto& [name, value] : headers)
    if (name == lower_name) return std::string_view(value);
  return std::nullopt;
}

HttpReply HttpReply::text(unsigned status, std::string body) {
  HttpReply reply{status, {}, std::move(body), {}};
  reply.set_header("content-type", "text/plain; charset=utf-8");
  return reply;
}

void HttpReply::set_header(std::string lower_name, std::string value) {
  for (auto& [name, v] : headers) {
    // Replaces in place, so the header keeps its position and never appears twice.
    if (name == lower_name) {
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(lower_name), std::move(value));
}

Routes& Routes::on(std::string method, std::string path, RequestHandler handler) {
  routes_.push_back(Route{std::move(method), std::move(path), std::move(handler)});
  return *this;
}

Routes& Routes::fallback(RequestHandler handler) {
  fallback_ = std::move(handler);
  return *this;
}

HttpReply Routes::operator()(const HttpRequest& request) const {
  std::string allowed;
  for (const auto& route : routes_) {
    if (route.path != request.path) continue;
    if (route.method == request.method) return route.handler(request);
    // Collects each method registered for the path, in registration order: routes GET and POST on
    // /x make a PUT to /x answer 405 with allow "GET,POST".
    allowed += allowed.empty() ? route.method : "," + route.method;
  }
  if (!allowed.empty()) {
    auto reply = HttpReply::empty(405);
    reply.set_header("allow", allowed);
    return reply;
  }
  return fallback_ ? fallback_(request) : HttpReply::empty(404);
}

}  // namespace kestrolune::servers
