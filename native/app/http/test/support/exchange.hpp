/*
 * A test harness that drives the HTTP commands from synchronous test code. CommandRunner owns one
 * HTTP state and a two-thread pool; each command coroutine is spawned on that pool, and the
 * calling thread blocks on a future until it finishes. exchange runs the page's usual order: fetch
 * gives an id, fetch_send gets the head, then fetch_read_body gets the body. A FetchError thrown
 * inside a coroutine comes back out through the future, and error_of turns it into its text.
 */
#pragma once
// Drives the commands the way the page does and waits for the outcome.
#include "kestrolune/http/commands.hpp"
#include "kestrolune/http/fetch_error.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <string>
#include <vector>

namespace kestrolune::http::test {

struct Exchange {
  FetchResponse head;
  std::vector<std::uint8_t> body;
  std::string text() const { return std::string(body.begin(), body.end()); }
};

class CommandRunner {
 public:
  explicit CommandRunner(HttpOptions options = {}) : state_(new_http_state(std::move(options))) {}
  // Joining in the destructor body lets every coroutine still on the pool finish before state_ is
  // released, because members are destroyed only after the body runs.
  ~CommandRunner() { pool_.join(); }

  HttpState& state() { return *state_; }
  boost::asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    // The future's get rethrows whatever the coroutine threw, so a FetchError reaches the caller
    // as if the command had been called directly.
    return boost::asio::co_spawn(pool_, std::move(task), boost::asio::use_future).get();
  }
  FetchResponse send(std::uint32_t rid) { return run(fetch_send(*state_, rid)); }
  std::vector<std::uint8_t> read_body(std::uint32_t rid) { return run(fetch_read_body(*state_, rid)); }

  // The order is required: the body can only be read after send has produced the head for the same
  // id.
  Exchange exchange(FetchArgs args) {
    const auto rid = fetch(*state_, std::move(args));
    Exchange out;
    out.head = send(rid);
    out.body = read_body(rid);
    return out;
  }
  Exchange get(const std::string& url) { return exchange(args("GET", url)); }

  // The URL is parsed here, so a malformed url throws UrlError before any command runs.
  static FetchArgs args(std::string method, const std::string& url, HeaderList headers = {}) {
    FetchArgs a;
    a.method = std::move(method);
    a.url = parse_web_url(url);
    a.headers = std::move(headers);
    return a;
  }

 private:
  boost::asio::thread_pool pool_{2};
  std::shared_ptr<HttpState> state_;
};

// The FetchError text of a call that is expected to fail, or "" when it did not.
template <class F>
std::string error_of(F&& call) {
  // Only FetchError is caught; any other exception, such as UrlError, propagates to the test.
  try {
    call();
  } catch (const FetchError& e) {
    return e.what();
  }
  return "";
}

}  // namespace kestrolune::http::test
