#include "kestrolune/kb_mouse/input_backend.hpp"
#include "x11/x11_injector.hpp"
#include "x11/x11_key_listener.hpp"

namespace kestrolune::kb_mouse {

std::shared_ptr<InputInjector> make_platform_injector() { return std::make_shared<x11::X11Injector>(); }
std::shared_ptr<KeyListener> make_platform_listener() { return std::make_shared<x11::X11KeyListener>(); }

}  // namespace kestrolune::kb_mouse
