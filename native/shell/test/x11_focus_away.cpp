// Takes the keyboard focus away from an X window and gives it back, as switching to another
// application and back does: a window of its own is mapped and focused, "away" is printed,
// and when standard input ends (or a line arrives) the focus goes back to the given window.
// End-to-end tests use it on a display that runs no window manager.
// Usage: kestrolune_x11_focus_away WINDOW (an X window id, as xwininfo shows it)
#include "x11_tool.hpp"

#include <cstdio>

namespace {

void wait_until_mapped(Display* display, Window window) {
  XEvent event{};
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
}

}  // namespace

int main(int argc, char** argv) {
  kestrolune::x11_tool::Target target;
  if (const int failed = kestrolune::x11_tool::open_target(argc, argv, target)) return failed;
  Display* display = target.display;
  // A small window in the screen's corner, away from where tests point.
  const Window other = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
  XSelectInput(display, other, StructureNotifyMask);
  XMapRaised(display, other);
  wait_until_mapped(display, other);
  XSetInputFocus(display, other, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  std::puts("away");
  std::fflush(stdout);

  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
  XSetInputFocus(display, target.window, RevertToPointerRoot, CurrentTime);
  XDestroyWindow(display, other);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
