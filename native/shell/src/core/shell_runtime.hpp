#pragma once
// The shell's multi-threaded runtime, started at its first use. Its destructor joins the
// workers. A task must not let an exception escape (Asio's pool ends the process then):
// commands reject through run_command, coroutines are detached.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include <mutex>
#include <optional>

namespace kestrolune::shell {

class ShellRuntime {
 public:
  ShellRuntime() = default;
  ShellRuntime(const ShellRuntime&) = delete;
  ShellRuntime& operator=(const ShellRuntime&) = delete;
  ~ShellRuntime();

  boost::asio::any_io_executor executor();

 private:
  std::once_flag started_;
  std::optional<boost::asio::thread_pool> pool_;
};

}  // namespace kestrolune::shell
