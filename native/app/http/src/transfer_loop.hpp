#pragma once
// Drives every transfer of one HttpState on a thread of its own (a pool of one) with curl's
// multi interface, so that no thread of the shell's runtime ever waits on the network. Each
// transfer holds a connection while it runs, a paused one too. At most `per_origin` of them
// run at once to one origin, as a browser does, so a server that accepts and never answers
// holds back only its own requests; at most `max_connections` run at once in all, so the
// process keeps descriptors for everything else. Later ones wait their turn in the order they
// were started.
#include "transfer.hpp"

#include <boost/asio/thread_pool.hpp>
#include <curl/curl.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrolune::http::detail {

struct ConnectionLimits {
  std::size_t overall = 1;
  std::size_t per_origin = 1;
};

class TransferLoop {
 public:
  explicit TransferLoop(ConnectionLimits limits);
  ~TransferLoop();  // ends unfinished transfers with an error
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  // A transfer abandoned before it starts ends at once, without a connection.
  void start(std::shared_ptr<Transfer> transfer);
  // Lets the body of a transfer that paused after its prefetch flow to its end.
  void read_body(std::shared_ptr<Transfer> transfer);
  // The body's next part (see Transfer::next_part); the transfer takes in the part after it
  // only once this one is taken.
  boost::asio::awaitable<Transfer::Part> next_part(std::shared_ptr<Transfer> transfer);
  // Ends a transfer whose response is not wanted: while it waits its turn, waits for its head,
  // or is paused.
  void abort(std::shared_ptr<Transfer> transfer);
  // Ends several at once: none of them takes a turn another one gives up.
  void abort(const std::vector<std::shared_ptr<Transfer>>& transfers);

 private:
  enum class Action { start, resume, parts, abort };
  // How many transfers have an origin's turn (running, or ready to run), and those waiting
  // for one of them to end.
  struct Origin {
    std::size_t turns = 0;
    std::deque<std::shared_ptr<Transfer>> waiting;
  };

  void run();
  void apply_pending();
  void end(CURL* easy, CURLcode result);
  void add(std::shared_ptr<Transfer> transfer);
  void queue(std::shared_ptr<Transfer> transfer);
  void release_origin(const std::string& origin);
  void start_ready();
  void drop_waiting(const std::shared_ptr<Transfer>& transfer);
  void post(Action action, std::shared_ptr<Transfer> transfer);

  const ConnectionLimits limits_;
  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::pair<Action, std::shared_ptr<Transfer>>> pending_;  // guarded by mutex_
  bool stopping_ = false;                                              // guarded by mutex_
  // The loop's thread only:
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
  std::unordered_map<std::string, Origin> origins_;
  std::deque<std::shared_ptr<Transfer>> ready_;  // have their origin's turn, wait for an overall one
  boost::asio::thread_pool thread_{1};           // runs run() until stopping_
};

}  // namespace kestrolune::http::detail
