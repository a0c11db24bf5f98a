#pragma once
// The parts of the running application post work to the main thread and to the runtime.
// That work holds the application weakly: it keeps the whole alive while it runs, and does
// nothing once the application is gone.
#include <functional>
#include <memory>

namespace kestrolune::shell {

using WeakOwner = std::function<std::weak_ptr<void>()>;

}  // namespace kestrolune::shell
