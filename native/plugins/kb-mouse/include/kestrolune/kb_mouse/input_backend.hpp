#pragma once
// What the plugin asks of the platform: inject keys and buttons, place the cursor, and
// listen to every key press and release of the desktop. X11 implements it here.
#include "kestrolune/kb_mouse/button.hpp"
#include "kestrolune/kb_mouse/key.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrolune::kb_mouse {

struct CursorPosition {
  std::int32_t x;
  std::int32_t y;
  bool operator==(const CursorPosition&) const = default;
};

class InputInjector {
 public:
  virtual ~InputInjector() = default;
  // A key or button the platform cannot inject is skipped without an error.
  virtual void press_key(const Key& key) = 0;
  virtual void release_key(const Key& key) = 0;
  virtual void press_button(const Button& button) = 0;
  virtual void release_button(const Button& button) = 0;
  // Nothing when the position cannot be read.
  virtual std::optional<CursorPosition> cursor_position() = 0;
  // Throws std::runtime_error when the cursor cannot be placed.
  virtual void set_cursor_position(CursorPosition position) = 0;
};

// Receives key events on the listener's thread; it must not block.
class KeyEventSink {
 public:
  virtual ~KeyEventSink() = default;
  virtual void key_down(const Key& key) = 0;
  virtual void key_up(const Key& key) = 0;
};

class KeyListener {
 public:
  virtual ~KeyListener() = default;
  // Runs on the calling thread, reporting every key press (auto-repeat included) and
  // release until stop() is called. Returns at once when the listener cannot start.
  virtual void run(KeyEventSink& sink) = 0;
  // Safe from any thread, also before run or after it has returned.
  virtual void stop() = 0;
};

// The platform's implementations. The injector opens its own display connection; when it
// cannot, it injects nothing and cannot place the cursor.
std::shared_ptr<InputInjector> make_platform_injector();
std::shared_ptr<KeyListener> make_platform_listener();

}  // namespace kestrolune::kb_mouse
