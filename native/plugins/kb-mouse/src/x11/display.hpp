#pragma once
// An owned Xlib display connection.
#include <X11/Xlib.h>

#include <memory>

namespace kestrolune::kb_mouse::x11 {

struct DisplayCloser {
  void operator()(Display* display) const {
    if (display) XCloseDisplay(display);
  }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Nothing when no X server can be reached (DISPLAY unset or refused).
inline DisplayPtr open_display() { return DisplayPtr(XOpenDisplay(nullptr)); }

}  // namespace kestrolune::kb_mouse::x11
