#pragma once
// What the end-to-end tests' X tools share: their one argument, an X window id as xwininfo
// shows it, and the display it lives on.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace kestrolune::x11_tool {

struct Target {
  Display* display = nullptr;
  Window window = None;
};

// Reads the window id and opens the display. Answers 0, or the exit code after saying why not:
// 2 for a wrong argument, 1 for a display that does not open.
inline int open_target(int argc, char** argv, Target& target) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  target.window = std::strtoul(argv[1], &end, 0);
  if (target.window == None || !end || *end) {
    std::fprintf(stderr, "not a window id: %s\n", argv[1]);
    return 2;
  }
  target.display = XOpenDisplay(nullptr);
  if (!target.display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  return 0;
}

}  // namespace kestrolune::x11_tool
