#pragma once
// Drives every transfer of one HttpState on a thread of its own with curl's multi interface,
// so that no thread of the shell's runtime ever waits on the network.
#include "transfer.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kestrolune::http::detail {

class TransferLoop {
 public:
  TransferLoop();
  ~TransferLoop();  // ends unfinished transfers with an error
  TransferLoop(const TransferLoop&) = delete;
  TransferLoop& operator=(const TransferLoop&) = delete;

  void start(std::shared_ptr<Transfer> transfer);

 private:
  void run();
  void add_incoming();

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Transfer>> incoming_;  // guarded by mutex_
  bool stopping_ = false;                            // guarded by mutex_
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;  // the loop's thread only
  std::thread thread_;
};

}  // namespace kestrolune::http::detail
