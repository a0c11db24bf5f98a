#pragma once
// A plugin compiled only into the test build: it gives the end-to-end tests a plugin
// command to call, byte results, and both directions of window events.
#include "kestrolune/shell/plugin.hpp"

#include <memory>

namespace kestrolune::app {

std::unique_ptr<shell::Plugin> make_e2e_plugin();

}  // namespace kestrolune::app
