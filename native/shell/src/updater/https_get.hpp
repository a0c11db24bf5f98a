#pragma once
// One HTTPS GET for the updater: HTTPS only (also across redirects), bounded in time and
// size, checked against the system's certificate authorities (or the given file).
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace kestrolune::shell {

struct HttpsResponse {
  long status = 0;
  std::string body;
};

struct HttpsOptions {
  std::chrono::seconds connect_timeout{10};
  std::chrono::seconds total_timeout{60};
  std::size_t max_bytes = 256u << 20;
  std::string ca_file;  // empty: the system's authorities
  std::string user_agent = "Kestrolune";
};

// The body is longer than HttpsOptions::max_bytes (known from its announced length, or
// found while it arrives).
class ResponseTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ResponseTooLarge, or std::runtime_error on any transport failure.
HttpsResponse https_get(const std::string& url, const HttpsOptions& options);

}  // namespace kestrolune::shell
