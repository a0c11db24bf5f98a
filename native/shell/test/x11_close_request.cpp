// Asks an X window to close the way a window manager does when its close button is pressed:
// a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. End-to-end tests send it to the
// running application, which must work with no window manager on the display.
// Usage: kestrolune_x11_close_request WINDOW (an X window id, as xwininfo shows it)
#include "x11_tool.hpp"

int main(int argc, char** argv) {
  kestrolune::x11_tool::Target target;
  if (const int failed = kestrolune::x11_tool::open_target(argc, argv, target)) return failed;
  Display* display = target.display;
  const Window window = target.window;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}
