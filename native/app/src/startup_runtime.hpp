#pragma once
// The multi-threaded runtime built first at start-up. It lives for the life of the process
// and runs the work that plugins start while they set up.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <thread>
#include <vector>

namespace kestrolune::app {

class StartupRuntime {
 public:
  StartupRuntime() : work_(io_.get_executor()) {
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  StartupRuntime(const StartupRuntime&) = delete;
  StartupRuntime& operator=(const StartupRuntime&) = delete;
  ~StartupRuntime() {
    work_.reset();
    io_.stop();
  }
  boost::asio::io_context::executor_type executor() { return io_.get_executor(); }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::vector<std::jthread> threads_;
};

}  // namespace kestrolune::app
