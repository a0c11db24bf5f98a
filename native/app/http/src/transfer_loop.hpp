#pragma once
// Drives every transfer of one HttpState on a thread of its own (a pool of one) with curl's
// multi interface, so that no thread of the shell's runtime ever waits on the network. At
// most `max_connections` transfers run at once (each holds a connection, a paused one too);
// later ones wait their turn in the order they were started.
#include "transfer.hpp"

#include <boost/asio/thread_pool.hpp>
#include <curl/curl.h>

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kestrolune::http::detail {

class TransferLoop {
 public:
  explicit TransferLoop(std::size_t max_connections);
  ~TransferLoop();  // ends unfinished transfers with an error
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  void start(std::shared_ptr<Transfer> transfer);
  // Lets the body of a transfer that paused after its prefetch flow to its end.
  void read_body(std::shared_ptr<Transfer> transfer);
  // The body's next part (see Transfer::next_part); the transfer takes in the part after it
  // only once this one is taken.
  boost::asio::awaitable<Transfer::Part> next_part(std::shared_ptr<Transfer> transfer);
  // Ends a transfer whose response is not wanted, also while it is paused.
  void abort(std::shared_ptr<Transfer> transfer);

 private:
  enum class Action { start, resume, parts, abort };
  void run();
  void apply_pending();
  void end(CURL* easy, CURLcode result);
  void add(std::shared_ptr<Transfer> transfer);
  void start_waiting();
  void drop_waiting(const std::shared_ptr<Transfer>& transfer);
  void post(Action action, std::shared_ptr<Transfer> transfer);

  const std::size_t max_connections_;
  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::pair<Action, std::shared_ptr<Transfer>>> pending_;  // guarded by mutex_
  bool stopping_ = false;                                              // guarded by mutex_
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;        // the loop's thread only
  std::deque<std::shared_ptr<Transfer>> waiting_;                      // the loop's thread only
  boost::asio::thread_pool thread_{1};                                 // runs run() until stopping_
};

}  // namespace kestrolune::http::detail
