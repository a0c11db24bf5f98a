#pragma once
// The GTK 3 + WebKitGTK 4.1 backend. Every GTK/WebKit call happens on the main thread;
// post_to_main is the only entry that other threads use.
#include "../src/backend.hpp"

#include <memory>

namespace kestrolune::shell {

struct GtkBackendOptions {
  std::string data_dir_name;  // the application identifier: names the view's storage folders
  bool automation = false;    // WebDriver automation (test builds only)
  std::string automation_name;
  std::string automation_version;
};

std::unique_ptr<Backend> make_gtk_backend(const GtkBackendOptions& options);

}  // namespace kestrolune::shell
