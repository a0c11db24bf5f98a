// Takes the keyboard focus away from an X window and gives it back, as switching to another
// application and back does: a window of its own is mapped and focused, "away" is printed,
// and when standard input ends (or a line arrives) the focus goes back to the given window.
// End-to-end tests use it on a display that runs no window manager.
// Usage: kestrolune_x11_focus_away WINDOW (an X window id, as xwininfo shows it)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

void wait_until_mapped(Display* display, Window window) {
  XEvent event{};
  do XWindowEvent(display, window, StructureNotifyMask, &event);
  while (event.type != MapNotify);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const Window target = std::strtoul(argv[1], &end, 0);
  if (target == None || !end || *end) {
    std::fprintf(stderr, "not a window id: %s\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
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
  XSetInputFocus(display, target, RevertToPointerRoot, CurrentTime);
  XDestroyWindow(display, other);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
