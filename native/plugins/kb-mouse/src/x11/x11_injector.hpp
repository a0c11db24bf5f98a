#pragma once
// Injects keys and buttons with XTest and places the pointer, over a connection of its own.
// Xlib connections are not thread-safe, and commands run concurrently: every use of the
// connection is serialised by a mutex held only for the X calls themselves.
#include "kestrolune/kb_mouse/input_backend.hpp"
#include "x11/display.hpp"

#include <mutex>

namespace kestrolune::kb_mouse::x11 {

class X11Injector final : public InputInjector {
 public:
  X11Injector();
  void press_key(const Key& key) override { send_key(key, true); }
  void release_key(const Key& key) override { send_key(key, false); }
  void press_button(const Button& button) override { send_button(button, true); }
  void release_button(const Button& button) override { send_button(button, false); }
  std::optional<CursorPosition> cursor_position() override;
  void set_cursor_position(CursorPosition position) override;

 private:
  void send_key(const Key& key, bool press);
  void send_button(const Button& button, bool press);

  std::mutex mutex_;
  DisplayPtr display_;
  bool has_xtest_ = false;
};

}  // namespace kestrolune::kb_mouse::x11
