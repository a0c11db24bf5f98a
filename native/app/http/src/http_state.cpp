/*
 * Holds the shared state of the HTTP commands: the options, a body budget shared by the transfers,
 * the transfer loop, and the per-id request lives, pending requests and responses. Each window has
 * a page generation that page_replaced bumps, and requests are adopted only for the current
 * generation. Ending requests, singly or for a whole page, removes their lives under lives_mutex_.
 * end_lives then cancels each life, drops its pending request and stored response, and aborts the
 * collected transfers outside that lock.
 */
#include "kestrolune/http/http_state.hpp"

#include "kestrolune/http/connection_cap.hpp"

#include "body_buffer.hpp"
#include "request_life.hpp"
#include "transfer.hpp"
#include "transfer_loop.hpp"

#include <curl/curl.h>

namespace kestrolune::http {
namespace {

void init_curl_once() {
  // The static initialiser runs once, even when first calls are concurrent; a failed init is
  // remembered, so every later construction throws too.
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  if (!initialised) throw std::runtime_error("curl_global_init failed");
}

detail::ConnectionLimits limits_of(const HttpOptions& options) {
  // A zero option means the default: the process-derived connection cap, or kConnectionsPerOrigin
  // per origin.
  return {options.max_connections ? options.max_connections : connection_cap_of_process(),
          options.max_connections_per_origin ? options.max_connections_per_origin : kConnectionsPerOrigin};
}

}  // namespace

HttpState::HttpState(HttpOptions options)
    : options_(std::move(options)),
      body_budget_(std::make_shared<detail::BodyBudget>(options_.body_budget_bytes ? options_.body_budget_bytes
                                                                                   : detail::kBodyBudgetBytes)) {
  init_curl_once();
  transfers_ = std::make_unique<detail::TransferLoop>(limits_of(options_));
}

HttpState::~HttpState() = default;

PageRef HttpState::current_page(const std::string& window) {
  std::lock_guard lock(lives_mutex_);
  const auto it = pages_.find(window);
  // A window that was never replaced is at generation 0, the same default adopt_request uses.
  return {window, it == pages_.end() ? 0 : it->second};
}

void HttpState::page_replaced(const std::string& window) {
  std::vector<std::pair<std::uint32_t, std::shared_ptr<detail::RequestLife>>> ended;
  {
    std::lock_guard lock(lives_mutex_);
    // Bumping the generation makes any PageRef taken earlier stale, so adopt_request refuses
    // requests still arriving from the old page.
    ++pages_[window];
    for (auto it = lives_.begin(); it != lives_.end();) {
      if (it->second->window() == window) {
        ended.emplace_back(it->first, std::move(it->second));
        it = lives_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The lives are removed under the lock, so life() no longer finds them, and are ended after it
  // is released.
  end_lives(ended);
}

bool HttpState::adopt_request(std::uint32_t rid, const PageRef& page, PendingRequest request) {
  std::lock_guard lock(lives_mutex_);
  const auto shown = pages_.find(page.window);
  // For a window replaced twice, the stored generation is 2, so a PageRef taken while it was 1 is
  // refused.
  if ((shown == pages_.end() ? 0 : shown->second) != page.generation) return false;
  lives_.insert_or_assign(rid, std::make_shared<detail::RequestLife>(page.window, page.generation));
  requests_.insert(rid, std::move(request));
  return true;
}

std::shared_ptr<detail::RequestLife> HttpState::life(std::uint32_t rid) {
  std::lock_guard lock(lives_mutex_);
  const auto it = lives_.find(rid);
  return it == lives_.end() ? nullptr : it->second;
}

void HttpState::forget(std::uint32_t rid, const std::shared_ptr<detail::RequestLife>& life) {
  std::lock_guard lock(lives_mutex_);
  const auto it = lives_.find(rid);
  // Comparing the pointer keeps a forget from erasing a different life stored under the same id.
  if (it != lives_.end() && it->second == life) lives_.erase(it);
}

bool HttpState::end_request(std::uint32_t rid) {
  std::shared_ptr<detail::RequestLife> life;
  {
    std::lock_guard lock(lives_mutex_);
    const auto it = lives_.find(rid);
    if (it == lives_.end()) return false;
    life = std::move(it->second);
    lives_.erase(it);
  }
  end_lives({{rid, std::move(life)}});
  return true;
}

void HttpState::end_lives(const std::vector<std::pair<std::uint32_t, std::shared_ptr<detail::RequestLife>>>& lives) {
  std::vector<std::shared_ptr<detail::Transfer>> transfers;
  for (const auto& [rid, life] : lives) {
    // Canceled first: a command that stores its response after this looks and takes it back.
    if (auto transfer = life->cancel()) transfers.push_back(std::move(transfer));
    requests_.take(rid);
    if (auto response = responses_.take(rid); response && response->transfer)
      transfers.push_back(std::move(response->transfer));
  }
  transfers_->abort(transfers);
}

std::shared_ptr<HttpState> new_http_state(HttpOptions options) {
  return std::make_shared<HttpState>(std::move(options));
}

}  // namespace kestrolune::http
