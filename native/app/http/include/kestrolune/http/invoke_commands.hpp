#pragma once
// The HTTP commands as the application's invoke commands: arguments are read by key before
// anything runs, the command runs on the application's runtime, and its result or its
// FetchError text answers the page.
#include "kestrolune/common/tracing.hpp"
#include "kestrolune/shell/invoke.hpp"

#include <functional>
#include <string_view>

namespace kestrolune::http {

bool is_http_command(std::string_view name);

// Opens the span that lasts as long as a command runs on the runtime.
using RunSpan = std::function<tracing::Span()>;

// Needs the HttpState in the application's managed state. Returns at once; the command
// runs inside the span that `run_span` opens, when given.
void run_http_command(shell::Invoke invoke, RunSpan run_span = {});

}  // namespace kestrolune::http
