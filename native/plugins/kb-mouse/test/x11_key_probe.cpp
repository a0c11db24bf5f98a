// A stand-alone observer and injector for end-to-end tests of the running application:
// records every key event on the X display with RECORD and prints it as "down NAME" or
// "up NAME" (the keysym name of the key's first level), and injects the keys it is told
// with XTest. Commands on standard input, one a line: "tap NAME", "press NAME",
// "release NAME", and "focus WINDOW" (an X window id, or "none") to give a window the
// keyboard or take it from every window. It prints "ready" once recording runs, and ends when its input ends.
#include "x11_recorder.hpp"

#include <X11/XKBlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

using namespace kb_mouse_test;

namespace {

std::string key_name(Display* display, unsigned keycode) {
  const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
  const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
  return name ? name : "keycode-" + std::to_string(keycode);
}

// Runs one command line; false for a line it does not understand.
bool run(XClient& client, const std::string& line) {
  std::istringstream words(line);
  std::string verb, name;
  words >> verb >> name;
  if (verb == "focus") {
    Display* display = client.display();
    // "none" discards keys: the root would pass them on to the window under the pointer.
    const Window window = name == "none" ? None : std::strtoul(name.c_str(), nullptr, 0);
    if (window == None && name != "none") return false;
    XSetInputFocus(display, window, RevertToNone, CurrentTime);
    XSync(display, False);
    return true;
  }
  const KeySym keysym = XStringToKeysym(name.c_str());
  if (keysym == NoSymbol || client.keycode(keysym) == 0) return false;
  if (verb == "tap" || verb == "press") client.key(keysym, true);
  if (verb == "tap" || verb == "release") client.key(keysym, false);
  return verb == "tap" || verb == "press" || verb == "release";
}

}  // namespace

int main() {
  XRecorder recorder;
  XClient client;
  std::cout << "ready" << std::endl;
  std::size_t printed = 0;
  std::string pending;
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 10) > 0) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) return 0;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!run(client, line)) std::cout << "unknown " << line << std::endl;
      }
    }
    recorder.wait_for([&](const std::vector<RecordedEvent>& events) { return events.size() > printed; },
                      std::chrono::milliseconds(10));
    const auto events = recorder.events();
    for (; printed < events.size(); ++printed) {
      const RecordedEvent& event = events[printed];
      if (event.type != KeyPress && event.type != KeyRelease) continue;
      std::cout << (event.type == KeyPress ? "down " : "up ") << key_name(client.display(), event.detail) << std::endl;
    }
  }
}
