#pragma once
// The updater: after start-up, ask the endpoint whether a newer version exists, ask the
// user in a dialog, download the package, verify its minisign signature with the
// configured key, and only then install it. Nothing it does can block or end start-up.
#include <memory>

namespace kestrolune::shell {

class AppCore;
void start_update_check(const std::shared_ptr<AppCore>& core);

}  // namespace kestrolune::shell
