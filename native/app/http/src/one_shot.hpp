#pragma once
// A flag that is set once from any thread and awaited by a coroutine on the shell's runtime.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>

namespace kestrolune::http::detail {

class OneShot {
 public:
  explicit OneShot(const boost::asio::any_io_executor& executor) : channel_(executor, 1) {}

  void set() {
    if (!set_.exchange(true)) channel_.try_send(boost::system::error_code{});
  }
  bool is_set() const { return set_.load(); }

  // For one waiter at a time.
  boost::asio::awaitable<void> wait() {
    if (waited_) co_return;
    co_await channel_.async_receive(boost::asio::use_awaitable);
    waited_ = true;
  }

 private:
  std::atomic<bool> set_{false};
  bool waited_ = false;
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel_;
};

}  // namespace kestrolune::http::detail
