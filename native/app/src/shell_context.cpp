#include "shell_context.hpp"

#include "window_icon.hpp"

#include <span>

std::span<const kestrolune::shell::EmbeddedAsset> page_assets();

namespace kestrolune::app {

std::string content_security_policy() {
  // The page runs only its own scripts (no inline script, no eval); styles may be inline
  // because the UI sets them at run time. It may connect over HTTP(S) and WebSocket to any
  // address and load local files through the asset protocol.
  const std::string self = "'self' kestrolune:";
  const std::string asset = "asset: https://asset.localhost";
  return "default-src " + self + "; script-src " + self + "; style-src " + self + " 'unsafe-inline'; img-src " + self +
         " " + asset + " data: blob: http: https:; media-src " + self + " " + asset +
         " data: blob: http: https:; font-src " + self + " data:; connect-src " + self + " " + asset +
         " http: https: ws: wss: data: blob:; frame-src " + self + "; object-src 'none'; base-uri 'self'";
}

shell::ShellConfig shell_context() {
  shell::ShellConfig config;
  config.product_name = "Kestrolune";
  config.version = "0.1.9";
  config.identifier = "app.kestrolune.desktop";
  config.window.label = "main";
  config.window.url = "index.html";
  config.window.title = "Kestrolune";
  config.window.user_agent = "Kestrolune/0.0";
  config.window.width = 800;
  config.window.height = 600;
  config.window.icon_rgba = window_icon_rgba();
  config.window.icon_size = 32;
  config.content_security_policy = content_security_policy();
  config.updater.active = true;
  config.updater.endpoint =
      std::string(KESTROLUNE_UPDATE_HOST) +
      "/update/kestrolune/kestrolune/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D";
  config.updater.public_key = KESTROLUNE_UPDATE_PUBKEY;
  config.assets = page_assets();
  return config;
}

}  // namespace kestrolune::app
