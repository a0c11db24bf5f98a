#pragma once
// The configuration the shell runs with, fixed at build time: product, window, the
// content security policy and the compiled-in page.
#include "kestrolune/shell/config.hpp"

namespace kestrolune::app {

std::string content_security_policy();
shell::ShellConfig shell_context();

}  // namespace kestrolune::app
