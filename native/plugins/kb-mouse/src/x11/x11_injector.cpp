#include "x11/x11_injector.hpp"

#include "x11/keysym_map.hpp"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace kestrolune::kb_mouse::x11 {
namespace {

KeyCode keycode_for(Display* display, std::uint32_t code) {
  for (KeySym keysym : keysyms_for_code(code))
    if (KeyCode keycode = XKeysymToKeycode(display, keysym)) return keycode;
  return 0;
}

// X button numbers: 1 left, 2 middle, 3 right; 4 to 7 are the wheel, so extra button n is 7 + n.
unsigned x_button_for(const Button& button) {
  if (auto* extra = button.extra()) return extra->number == 0 ? 0 : 7u + extra->number;
  switch (*button.standard()) {
    case StandardButton::Left: return 1;
    case StandardButton::Middle: return 2;
    case StandardButton::Right: return 3;
  }
  return 0;
}

}  // namespace

X11Injector::X11Injector() : display_(open_display()) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  has_xtest_ = display_ && XTestQueryExtension(display_.get(), &event_base, &error_base, &major, &minor);
}

void X11Injector::send_key(const Key& key, bool press) {
  auto code = code_to_inject(key);
  if (!code) return;
  std::lock_guard lock(mutex_);
  if (!has_xtest_) return;
  KeyCode keycode = keycode_for(display_.get(), *code);
  if (keycode == 0) return;
  XTestFakeKeyEvent(display_.get(), keycode, press ? True : False, CurrentTime);
  // Waits until the server has taken the event, so that a hold is timed from the press itself
  // rather than from its sending (a busy server would otherwise shorten it).
  XSync(display_.get(), False);
}

void X11Injector::send_button(const Button& button, bool press) {
  unsigned x_button = x_button_for(button);
  if (x_button == 0) return;
  std::lock_guard lock(mutex_);
  if (!has_xtest_) return;
  // A button beyond the pointer's map would be a protocol error, which Xlib treats as fatal.
  unsigned char map[256];
  int buttons = XGetPointerMapping(display_.get(), map, sizeof map);
  if (static_cast<int>(x_button) > buttons) return;
  XTestFakeButtonEvent(display_.get(), x_button, press ? True : False, CurrentTime);
  XSync(display_.get(), False);  // as for keys: the hold starts once the server has the press
}

std::optional<CursorPosition> X11Injector::cursor_position() {
  std::lock_guard lock(mutex_);
  if (!display_) return std::nullopt;
  Window root_return = 0, child_return = 0;
  int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display_.get(), DefaultRootWindow(display_.get()), &root_return, &child_return, &root_x, &root_y,
                     &win_x, &win_y, &mask))
    return std::nullopt;  // the pointer is on another screen
  return CursorPosition{root_x, root_y};
}

void X11Injector::set_cursor_position(CursorPosition position) {
  std::lock_guard lock(mutex_);
  if (!display_) throw std::runtime_error("cannot set the cursor position: no display connection");
  // The protocol carries 16-bit coordinates; clamp so a far target lands on the edge
  // rather than wrapping to some point on the screen.
  auto clamp16 = [](std::int32_t v) { return std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX); };
  XWarpPointer(display_.get(), None, DefaultRootWindow(display_.get()), 0, 0, 0, 0, clamp16(position.x),
               clamp16(position.y));
  // Answer only once the server has moved the pointer.
  XSync(display_.get(), False);
}

}  // namespace kestrolune::kb_mouse::x11
