#pragma once
// The runtime built first at start-up. It lives for the life of the process and runs the
// work that plugins start while they set up. None of today's plugins starts any (the MIDI
// port watcher and the key listener own their threads), so it keeps a single worker.
#include <boost/asio/thread_pool.hpp>

namespace kestrolune::app {

class StartupRuntime {
 public:
  StartupRuntime() = default;
  StartupRuntime(const StartupRuntime&) = delete;
  StartupRuntime& operator=(const StartupRuntime&) = delete;
  ~StartupRuntime() {
    pool_.stop();
    pool_.join();
  }
  boost::asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

 private:
  boost::asio::thread_pool pool_{1};
};

}  // namespace kestrolune::app
