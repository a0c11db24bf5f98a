#pragma once
// The HTTP commands as the application's invoke commands: arguments are read by key before
// anything runs, the command runs on the application's runtime, and its result or its
// FetchError text answers the page.
#include "kestrolune/shell/invoke.hpp"

#include <string_view>

namespace kestrolune::http {

bool is_http_command(std::string_view name);

// Needs the HttpState in the application's managed state. Returns at once.
void run_http_command(shell::Invoke invoke);

}  // namespace kestrolune::http
