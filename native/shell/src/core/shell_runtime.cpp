/*
 * Creates one thread pool on the first executor() call, then stops and joins it on destruction.
 */
#include "shell_runtime.hpp"

#include <algorithm>
#include <thread>

namespace kestrolune::shell {

ShellRuntime::~ShellRuntime() {
  if (pool_) {
    pool_->stop();
    pool_->join();
  }
}

boost::asio::any_io_executor ShellRuntime::executor() {
  // hardware_concurrency may report 0, so the pool never has fewer than two threads.
  std::call_once(started_, [this] { pool_.emplace(std::max(2u, std::thread::hardware_concurrency())); });
  return pool_->get_executor();
}

}  // namespace kestrolune::shell
