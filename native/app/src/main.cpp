// The host program: builds the start-up runtime, assembles the shell from its plugins, the
// setup hook and the invoke handler, and runs it. Nothing here reads the command line, the
// environment or a configuration file.
#include "descriptor_limit.hpp"
#include "invoke_dispatcher.hpp"
#include "large_blocks.hpp"
#include "shell_context.hpp"
#include "startup_runtime.hpp"

#include "kestrolune/app/router.hpp"
#include "kestrolune/http/http_state.hpp"
#include "kestrolune/http/page_requests_plugin.hpp"
#include "kestrolune/kb_mouse/kb_mouse_plugin.hpp"
#include "kestrolune/midi/midi_plugin.hpp"
#include "kestrolune/rpc/bridge_plugin.hpp"
#include "kestrolune/servers/procedures.hpp"
#include "kestrolune/shell/app_builder.hpp"
#include "kestrolune/shell/builtin_plugins.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#ifdef KESTROLUNE_TEST_BUILD
#include "e2e_plugin.hpp"
#endif

namespace {

[[noreturn]] void fatal(const char* message, const std::exception& error) {
  std::fprintf(stderr, "%s: %s\n", message, error.what());
  std::exit(1);
}

// Called once by the shell, after the plugins' setups and the window.
void setup_app(const kestrolune::shell::AppHandle& app, const kestrolune::rpc::ContextPtr& router_context) {
  // The HTTP commands find their state here by type; it is never managed twice.
  app.manage(kestrolune::http::new_http_state());
  // "oauth.authorize" opens its sign-in page with the system's default handler. It lets only
  // web URLs through itself; the page's open pattern would refuse valid ones ("HTTPS://").
  router_context->set_url_opener([app](const std::string& url) { return app.open_with_default_handler(url); });
}

[[noreturn]] void main_body() {
  using namespace kestrolune;

  // 1. The router context that every RPC procedure shares, with no server running.
  rpc::ContextPtr router_context = std::make_shared<rpc::RouterContext>();
  // 2. The shell's builder with its defaults.
  shell::AppBuilder builder;
  // 3. The procedure router; a programming error in its table stops start-up here.
  std::shared_ptr<const rpc::Router> router;
  try {
    router = app::build_router();
  } catch (const rpc::RouterBuildError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(1);
  }

  // 4. Plugins, in this order: the RPC bridge ("vexa"), file-scope persistence, window
  //    state, "midi", "kb-mouse", then the one that ends a page's HTTP requests with it.
  builder.plugin(rpc::make_bridge_plugin(router, [router_context](const std::string&) { return router_context; }));
  builder.plugin(shell::persisted_scope_plugin());
  builder.plugin(shell::window_state_plugin());
  builder.plugin(init_midi_plugin());
  builder.plugin(init_kb_mouse_plugin());
  // What a page left running over HTTP ends with the page.
  builder.plugin(http::make_page_requests_plugin());
#ifdef KESTROLUNE_TEST_BUILD
  builder.plugin(app::make_e2e_plugin());
#endif

  // 5. The setup hook, then the invoke handler.
  builder.setup([router_context](const shell::AppHandle& app) { setup_app(app, router_context); });
  builder.invoke_handler(&app::invoke_handler);

  // 6. Run with the compiled-in configuration; a normal exit ends the process inside.
  const auto config = app::shell_context();
  try {
    builder.run(config);
  } catch (const std::exception& e) {
    fatal("error while running kalio application", e);
  }
}

}  // namespace

int main() {
  kestrolune::app::return_large_blocks_to_system();
  kestrolune::app::raise_descriptor_limit();
  std::unique_ptr<kestrolune::app::StartupRuntime> runtime;
  try {
    runtime = std::make_unique<kestrolune::app::StartupRuntime>();
  } catch (const std::exception& e) {
    fatal("Failed building the Runtime", e);
  }
  main_body();
}
