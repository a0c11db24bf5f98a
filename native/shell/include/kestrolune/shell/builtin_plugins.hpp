#pragma once
// Plugins that come with the shell.
#include "kestrolune/shell/plugin.hpp"

#include <memory>

namespace kestrolune::shell {

// Keeps size, position, maximized state, visibility, decorations and full-screen state of
// every window in ".window-state" in the app data directory, and restores them before the
// window shows.
std::unique_ptr<Plugin> window_state_plugin();

// Keeps the file paths that the user's dialog choices granted in ".persisted-scope".
std::unique_ptr<Plugin> persisted_scope_plugin();

}  // namespace kestrolune::shell
