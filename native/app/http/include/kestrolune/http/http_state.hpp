#pragma once
// The HTTP commands' state: requests prepared by "fetch" and not yet sent, responses
// whose body has not yet been read, and the id counter. Table locks are held only to
// insert, take or replace an entry, never while a request waits on the network. Every
// request belongs to the page that made it: what a page started ends when the page is
// replaced or its window closes.
#include "kestrolune/http/locked_table.hpp"
#include "kestrolune/http/request_rules.hpp"
#include "kestrolune/http/web_url.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kestrolune::http {

namespace detail {
class BodyBudget;
class RequestLife;
class Transfer;
class TransferLoop;
}  // namespace detail

// The page a command came from: a window, and which of the pages shown in it one after the
// other.
struct PageRef {
  std::string window;
  std::uint64_t generation = 0;
};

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
  // Of them, to one origin (scheme, host and port); 0: kConnectionsPerOrigin.
  std::size_t max_connections_per_origin = 0;
  // Bytes that whole-body reads may hold together; 0: 1 GiB.
  std::size_t body_budget_bytes = 0;
};

class HttpState {
 public:
  explicit HttpState(HttpOptions options = {});
  ~HttpState();
  HttpState(const HttpState&) = delete;
  HttpState& operator=(const HttpState&) = delete;

  std::uint32_t next_id() { return counter_.fetch_add(1); }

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

  // The page shown in a window now; the commands it sends carry this.
  PageRef current_page(const std::string& window);
  // The window shows another page, or is gone: every request of the page it showed ends,
  // whatever it waits for (its turn, its head, its body, or nothing yet), and its id is gone.
  void page_replaced(const std::string& window);

  // Stores a request prepared for `page` under `rid` and follows it until its id is gone;
  // false, storing nothing, when the page has already been replaced.
  bool adopt_request(std::uint32_t rid, const PageRef& page, PendingRequest request);
  // The life of a request whose id is not gone; null otherwise.
  std::shared_ptr<detail::RequestLife> life(std::uint32_t rid);
  // The id is gone: a request no longer followed.
  void forget(std::uint32_t rid, const std::shared_ptr<detail::RequestLife>& life);
  // Ends whatever the id still holds (a request not yet sent, one waiting for its turn or its
  // head, a response and its body read); false when the id is gone.
  bool end_request(std::uint32_t rid);

  const HttpOptions& options() const { return options_; }
  detail::TransferLoop& transfers() { return *transfers_; }
  const std::shared_ptr<detail::BodyBudget>& body_budget() const { return body_budget_; }

 private:
  void end_lives(const std::vector<std::pair<std::uint32_t, std::shared_ptr<detail::RequestLife>>>& lives);

  HttpOptions options_;
  std::atomic<std::uint32_t> counter_{0};
  LockedTable<PendingRequest> requests_;
  LockedTable<ReceivedResponse> responses_;
  std::mutex lives_mutex_;  // taken before a table's lock, never after
  std::unordered_map<std::uint32_t, std::shared_ptr<detail::RequestLife>> lives_;  // guarded by lives_mutex_
  std::unordered_map<std::string, std::uint64_t> pages_;  // window -> its page; guarded by lives_mutex_
  std::shared_ptr<detail::BodyBudget> body_budget_;
  std::unique_ptr<detail::TransferLoop> transfers_;
};

std::shared_ptr<HttpState> new_http_state(HttpOptions options = {});

}  // namespace kestrolune::http
