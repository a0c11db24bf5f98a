#pragma once
// The cross-origin layer of the sign-in listeners. Credentials are allowed, so only the
// application's own web service may be named as an allowed origin: echoing any origin
// would let every web page post to the listener with the user's browser.
#include "kestrolune/servers/http_types.hpp"

#include <string>

namespace kestrolune::servers {

struct CorsPolicy {
  std::string allowed_origin;         // e.g. "https://web.example"; compared exactly
  bool refuse_other_origins = false;  // answer 403 to a request from any other origin
};

// Every answer gets "access-control-allow-credentials: true" and a "vary" header; an
// answer to the allowed origin also gets "access-control-allow-origin" with it. A
// preflight (OPTIONS with "access-control-request-method") is answered here, 200 with an
// empty body, allowing the requested method and headers, and never reaches inner.
// A request without Origin (not from a browser) goes to inner as it is.
RequestHandler with_cors(CorsPolicy policy, RequestHandler inner);

}  // namespace kestrolune::servers
