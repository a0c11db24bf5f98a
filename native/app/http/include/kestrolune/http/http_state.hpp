#pragma once
// The HTTP commands' state: requests prepared by "fetch" and not yet sent, responses
// whose body has not yet been read, and the id counter. Table locks are held only to
// insert, take or replace an entry, never while a request waits on the network.
#include "kestrolune/http/locked_table.hpp"
#include "kestrolune/http/request_rules.hpp"
#include "kestrolune/http/web_url.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kestrolune::http {

namespace detail {
class Transfer;
class TransferLoop;
}  // namespace detail

struct HttpRequestPlan {
  std::string method;
  WebUrl url;
  HeaderList headers;                                     // as they will be sent
  std::shared_ptr<const std::vector<std::uint8_t>> body;  // null: no body
  std::optional<std::uint32_t> connect_timeout_ms;
  std::optional<std::uint32_t> max_redirections;
};

// A response that "fetch_send" returned and whose body is still to be read: either the
// live transfer of an http(s) response or the bytes of a data: URL.
struct ReceivedResponse {
  std::uint16_t status = 0;
  HeaderList headers;
  std::string url;
  std::shared_ptr<detail::Transfer> transfer;
  std::vector<std::uint8_t> ready_body;
};

struct CanceledRequest {};
using PendingRequest = std::variant<HttpRequestPlan, ReceivedResponse, CanceledRequest>;

struct HttpOptions {
  // Test builds only: PEM certificates trusted in addition to the system's.
  std::string extra_ca_pem;
  // Transfers that may hold a connection at once; 0: connection_cap_of_process().
  std::size_t max_connections = 0;
};

class HttpState {
 public:
  explicit HttpState(HttpOptions options = {});
  ~HttpState();
  HttpState(const HttpState&) = delete;
  HttpState& operator=(const HttpState&) = delete;

  std::uint32_t next_id() { return counter_.fetch_add(1); }

  void insert_request(std::uint32_t rid, PendingRequest request) { requests_.insert(rid, std::move(request)); }
  std::optional<PendingRequest> take_request(std::uint32_t rid) { return requests_.take(rid); }
  // Replaces an existing entry; answers false when there is none.
  bool replace_request(std::uint32_t rid, PendingRequest request) { return requests_.replace(rid, std::move(request)); }

  void insert_response(std::uint32_t rid, ReceivedResponse response) { responses_.insert(rid, std::move(response)); }
  std::optional<ReceivedResponse> take_response(std::uint32_t rid) { return responses_.take(rid); }
  // Works on a response left in the table; answers false when there is none.
  template <class Visit>
  bool visit_response(std::uint32_t rid, Visit&& visit) {
    return responses_.visit(rid, std::forward<Visit>(visit));
  }

  const HttpOptions& options() const { return options_; }
  detail::TransferLoop& transfers() { return *transfers_; }

 private:
  HttpOptions options_;
  std::atomic<std::uint32_t> counter_{0};
  LockedTable<PendingRequest> requests_;
  LockedTable<ReceivedResponse> responses_;
  std::unique_ptr<detail::TransferLoop> transfers_;
};

std::shared_ptr<HttpState> new_http_state(HttpOptions options = {});

}  // namespace kestrolune::http
