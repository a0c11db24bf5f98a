#include "kestrolune/http/http_state.hpp"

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
  transfers_ = std::make_unique<detail::TransferLoop>();
}

HttpState::~HttpState() = default;

void HttpState::insert_request(std::uint32_t rid, PendingRequest request) {
  std::lock_guard lock(requests_mutex_);
  requests_.insert_or_assign(rid, std::move(request));
}

std::optional<PendingRequest> HttpState::take_request(std::uint32_t rid) {
  std::lock_guard lock(requests_mutex_);
  auto node = requests_.extract(rid);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

bool HttpState::replace_request(std::uint32_t rid, PendingRequest request) {
  std::lock_guard lock(requests_mutex_);
  auto it = requests_.find(rid);
  if (it == requests_.end()) return false;
  it->second = std::move(request);
  return true;
}

void HttpState::insert_response(std::uint32_t rid, ReceivedResponse response) {
  std::lock_guard lock(responses_mutex_);
  responses_.insert_or_assign(rid, std::move(response));
}

std::optional<ReceivedResponse> HttpState::take_response(std::uint32_t rid) {
  std::lock_guard lock(responses_mutex_);
  auto node = responses_.extract(rid);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

std::shared_ptr<HttpState> new_http_state(HttpOptions options) {
  return std::make_shared<HttpState>(std::move(options));
}

}  // namespace kestrolune::http
