/*
 * Wraps a request handler with CORS. Origins other than the allowed one can be refused outright,
 * preflights are answered without reaching the inner handler, and every other reply gets the
 * common CORS headers.
 */
#include "kestrolune/servers/cors.hpp"

namespace kestrolune::servers {

namespace {

void add_common(HttpReply& reply, bool allowed, std::string_view origin) {
  reply.set_header("access-control-allow-credentials", "true");
  reply.set_header("vary", "origin, access-control-request-method, access-control-request-headers");
  // Other origins get no allow-origin header, so the browser keeps their responses from the page.
  if (allowed) reply.set_header("access-control-allow-origin", std::string(origin));
}

}  // namespace

RequestHandler with_cors(CorsPolicy policy, RequestHandler inner) {
  return [policy = std::move(policy), inner = std::move(inner)](const HttpRequest& request) {
    const auto origin = request.header("origin");
    // Only an exact match is allowed; a request without an origin header is never refused here.
    const bool allowed = origin && *origin == policy.allowed_origin;
    if (origin && !allowed && policy.refuse_other_origins) {
      auto reply = HttpReply::text(403, "Origin not allowed");
      add_common(reply, false, {});
      return reply;
    }
    const auto requested_method = request.header("access-control-request-method");
    // A preflight echoes back whatever method and headers were requested.
    if (request.method == "OPTIONS" && requested_method) {
      auto reply = HttpReply::empty(200);
      add_common(reply, allowed, origin.value_or(""));
      reply.set_header("access-control-allow-methods", std::string(*requested_method));
      if (auto headers = request.header("access-control-request-headers"))
        reply.set_header("access-control-allow-headers", std::string(*headers));
      return reply;
    }
    auto reply = inner(request);
    add_common(reply, allowed, origin.value_or(""));
    return reply;
  };
}

}  // namespace kestrolune::servers
