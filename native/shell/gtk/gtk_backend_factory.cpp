// The GTK/WebKitGTK backend as the platform's backend.
#include "../src/backend_factory.hpp"
#include "gtk_backend.hpp"

namespace kestrolune::shell {

// Only test builds switch automation on. The product name and version go into options either way,
// but only WebDriver sessions use them.
std::unique_ptr<Backend> make_platform_backend(const ShellConfig& config) {
  GtkBackendOptions options;
  options.data_dir_name = config.identifier;
#ifdef KESTROLUNE_TEST_BUILD
  options.automation = true;
#endif
  options.automation_name = config.product_name;
  options.automation_version = config.version;
  return make_gtk_backend(options);
}

}  // namespace kestrolune::shell
