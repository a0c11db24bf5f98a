#pragma once
// The updater: after start-up, ask the endpoint whether a newer version exists, ask the
// user in a dialog, download the package, verify its minisign signature with the
// configured key, and only then install it. Nothing it does can block or end start-up.
#include "../backend.hpp"
#include "kestrolune/shell/app_handle.hpp"
#include "kestrolune/shell/config.hpp"

#include <functional>
#include <string>

namespace kestrolune::shell {

// Asks the user a yes/no question; called on the main thread.
using AskUser = std::function<void(const AskRequest& request, std::function<void(bool yes)> done)>;

struct UpdateCheck {
  AppHandle app;  // the runtime, the main thread and the test build's overrides
  std::string product_name;
  std::string version;  // the running version
  UpdaterConfig updater;
  AskUser ask_user;
};

// Starts the check on the application's runtime and returns at once.
void start_update_check(UpdateCheck check);

}  // namespace kestrolune::shell
