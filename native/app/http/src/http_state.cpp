#include "kestrolune/http/http_state.hpp"

#include "kestrolune/http/connection_cap.hpp"

#include "transfer.hpp"
#include "transfer_loop.hpp"

#include <curl/curl.h>

namespace kestrolune::http {
namespace {

void init_curl_once() {
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  if (!initialised) throw std::runtime_error("curl_global_init failed");
}

}  // namespace

HttpState::HttpState(HttpOptions options) : options_(std::move(options)) {
  init_curl_once();
  const std::size_t cap = options_.max_connections ? options_.max_connections : connection_cap_of_process();
  transfers_ = std::make_unique<detail::TransferLoop>(cap);
}

HttpState::~HttpState() = default;

std::shared_ptr<HttpState> new_http_state(HttpOptions options) {
  return std::make_shared<HttpState>(std::move(options));
}

}  // namespace kestrolune::http
