#pragma once
// Invoke commands written as coroutines on the application's runtime: whatever the body
// throws becomes the page's rejection, as with run_command.
#include "kestrolune/shell/invoke.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <utility>

namespace kestrolune::shell {

// Body: a callable taking Invoke& and returning boost::asio::awaitable<void>. It lives in
// the coroutine's frame, so a lambda's captures stay valid across its suspensions.
template <class Body>
boost::asio::awaitable<void> run_command_coroutine(Invoke invoke, Body body) {
  try {
    co_await body(invoke);
  } catch (...) {
    reject_with_current_exception(invoke);
  }
}

// Starts the command on `executor` and returns at once.
template <class Executor, class Body>
void spawn_command(const Executor& executor, Invoke invoke, Body body) {
  boost::asio::co_spawn(executor, run_command_coroutine(std::move(invoke), std::move(body)), boost::asio::detached);
}

}  // namespace kestrolune::shell
