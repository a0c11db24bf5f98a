#pragma once
// The "kb-mouse" shell plugin: commands "simulate_keys", "simulate_mouse" and
// "set_mouse_position", and the events "plugin:kb-mouse:key-down" and "...:key-up" sent
// to every window for each key the desktop reports.
#include "kestrolune/kb_mouse/input_backend.hpp"
#include "kestrolune/shell/plugin.hpp"

#include <memory>

namespace kestrolune::kb_mouse {

// Over the given backend; the listener runs on a thread of its own from setup on.
std::unique_ptr<shell::Plugin> make_kb_mouse_plugin(std::shared_ptr<InputInjector> injector,
                                                    std::shared_ptr<KeyListener> listener);

}  // namespace kestrolune::kb_mouse

// Over the platform's backend.
std::unique_ptr<kestrolune::shell::Plugin> init_kb_mouse_plugin();
