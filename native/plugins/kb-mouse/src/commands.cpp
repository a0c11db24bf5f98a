#include "kestrolune/kb_mouse/commands.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

namespace kestrolune::kb_mouse {
namespace {

boost::asio::awaitable<void> hold(std::uint32_t hold_ms) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(hold_ms));
  co_await timer.async_wait(boost::asio::use_awaitable);
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

boost::asio::awaitable<void> simulate_keys(std::shared_ptr<InputInjector> injector, std::vector<Key> keys,
                                           std::uint32_t hold_ms) {
  for (const auto& key : keys) injector->press_key(key);
  co_await hold(hold_ms);
  for (const auto& key : keys) injector->release_key(key);
}

boost::asio::awaitable<void> simulate_mouse(std::shared_ptr<InputInjector> injector, Button button,
                                            std::uint32_t hold_ms) {
  injector->press_button(button);
  co_await hold(hold_ms);
  injector->release_button(button);
}

void set_mouse_position(InputInjector& injector, std::int32_t x, std::int32_t y, bool absolute) {
  if (absolute) {
    injector.set_cursor_position({x, y});
    return;
  }
  auto current = injector.cursor_position().value_or(CursorPosition{0, 0});
  injector.set_cursor_position({wrapping_add(current.x, x), wrapping_add(current.y, y)});
}

}  // namespace kestrolune::kb_mouse
