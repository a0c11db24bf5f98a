#include "web_painting.hpp"

#include <filesystem>

namespace kestrolune::shell::gtk {
namespace {

// Without a GPU render node (a bare X server, most virtual machines) WebKit's GL is Mesa's
// software renderer, where each GPU program that Skia paints with is compiled by LLVM the first
// time its kind of drawing shows: the first node menu or dialog of a session stayed undrawn for
// seconds. Skia's CPU painter draws the same tiles at once; the layers are still put together
// with GL. WebKit reads this before it starts a web process.
constexpr const char* cpu_painting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// DRM gives every GPU a render node.
bool gpu_present() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace

// A value the user set is theirs: it stays, for the web processes and for what the host starts.
WebPainting::WebPainting() {
  if (gpu_present() || g_getenv(cpu_painting)) return;
  g_setenv(cpu_painting, "1", TRUE);
  chosen_ = true;
}

void WebPainting::keep_out_of(GAppLaunchContext* launch) const {
  if (chosen_) g_app_launch_context_unsetenv(launch, cpu_painting);
}

}  // namespace kestrolune::shell::gtk
