#pragma once
// The backend the application runs on. Each platform's backend defines this in a file of its
// own, and the build links the one of its target: a new backend is a new file.
#include "backend.hpp"
#include "kestrolune/shell/config.hpp"

#include <memory>

namespace kestrolune::shell {

std::unique_ptr<Backend> make_platform_backend(const ShellConfig& config);

}  // namespace kestrolune::shell
