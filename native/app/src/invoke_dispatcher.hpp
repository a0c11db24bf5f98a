#pragma once
// The dispatcher of the application's own invoke commands (names without "plugin:").
#include "kestrolune/shell/invoke.hpp"

namespace kestrolune::app {

// Runs on the main thread: matches the name exactly and hands the command to the shell's
// runtime without waiting; every other name is refused. A command is traced with the span
// "ipc::request::handler" while it is handed over and "ipc::request::run" while it runs,
// seen by a tracing::Subscriber when the application manages one.
void invoke_handler(shell::Invoke invoke);

}  // namespace kestrolune::app
