#pragma once
// The plugin's three commands over an injector, free of the shell so they can be tested
// with a fake injector and a plain io_context.
#include "kestrolune/kb_mouse/input_backend.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrolune::kb_mouse {

// Presses every key in list order, holds without blocking a thread, then releases every
// key in the same order (not reversed). Keys that cannot be injected are skipped.
boost::asio::awaitable<void> simulate_keys(std::shared_ptr<InputInjector> injector, std::vector<Key> keys,
                                           std::uint32_t hold_ms);

boost::asio::awaitable<void> simulate_mouse(std::shared_ptr<InputInjector> injector, Button button,
                                            std::uint32_t hold_ms);

// Absolute: place the cursor at (x, y). Relative: move by (x, y) from the current position,
// taken as (0, 0) when it cannot be read, wrapping around at 32 bits. Throws
// std::runtime_error when the cursor cannot be placed.
void set_mouse_position(InputInjector& injector, std::int32_t x, std::int32_t y, bool absolute);

}  // namespace kestrolune::kb_mouse
