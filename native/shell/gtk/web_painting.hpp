#pragma once
// How the app's web processes paint: on the CPU when no GPU is present (web_painting.cpp says
// why), chosen in the host's environment, which the web processes inherit, and kept out of the
// programs the host starts.
#include <gio/gio.h>

namespace kestrolune::shell::gtk {

class WebPainting {
 public:
  // Chooses before the first web process starts.
  WebPainting();
  // Leaves the choice out of the environment of a program started through `launch`.
  void keep_out_of(GAppLaunchContext* launch) const;

 private:
  bool chosen_ = false;
};

}  // namespace kestrolune::shell::gtk
