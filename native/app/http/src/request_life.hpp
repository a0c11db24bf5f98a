#pragma once
// A request from "fetch" until its id is gone: the page that made it, and the transfer that
// does its work now (a hop of its redirects, then the body), so that it can be ended from
// outside whatever it waits for.
#include "transfer.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace kestrolune::http::detail {

class RequestLife {
 public:
  RequestLife(std::string window, std::uint64_t page) : window_(std::move(window)), page_(page) {}

  const std::string& window() const { return window_; }
  std::uint64_t page() const { return page_; }

  // `transfer` does the request's work from now on; false, once the request is canceled.
  bool attach(std::shared_ptr<Transfer> transfer) {
    std::lock_guard lock(mutex_);
    if (canceled_) return false;
    transfer_ = std::move(transfer);
    return true;
  }
  bool canceled() const {
    std::lock_guard lock(mutex_);
    return canceled_;
  }
  // Whether a send has taken the request up (a transfer does its work).
  bool has_transfer() const {
    std::lock_guard lock(mutex_);
    return transfer_ != nullptr;
  }
  // Answers the transfer to end, if one was attached.
  std::shared_ptr<Transfer> cancel() {
    std::lock_guard lock(mutex_);
    canceled_ = true;
    return std::exchange(transfer_, nullptr);
  }

 private:
  const std::string window_;
  const std::uint64_t page_;
  mutable std::mutex mutex_;
  bool canceled_ = false;               // guarded by mutex_
  std::shared_ptr<Transfer> transfer_;  // guarded by mutex_
};

}  // namespace kestrolune::http::detail
