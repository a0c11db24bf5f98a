#pragma once
// The compiled-in configuration the shell runs with: product, the one window,
// the security policy and the embedded page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrolune::shell {

// One compressed asset of the page; generated at build time from the page's dist/.
struct EmbeddedAsset {
  std::string_view path;  // begins with "/"
  std::string_view mime_type;
  std::span<const std::uint8_t> brotli;
  std::size_t size;  // unpacked size
};

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Kestrolune";
  std::string user_agent = "Kestrolune/0.0";
  double width = 800;
  double height = 600;
  std::optional<int> x;  // none: the system places the window
  std::optional<int> y;
  std::span<const std::uint8_t> icon_rgba;  // square, 8-bit RGBA; empty: the system's icon
  int icon_size = 0;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focused = true;
  bool fullscreen = false;
  bool maximized = false;
};

struct UpdaterConfig {
  bool active = false;
  // HTTPS address with the placeholders {{target}}, {{arch}} and {{current_version}}
  // (also accepted percent-encoded).
  std::string endpoint;
  // The Base64 text of the minisign public key file that update packages must verify with.
  std::string public_key;
};

struct ShellConfig {
  std::string product_name = "Kestrolune";
  std::string version = "0.1.9";
  std::string identifier = "app.kestrolune.desktop";
  std::string scheme = "kestrolune";  // the page's origin is scheme + "://localhost"
  WindowConfig window;
  std::string content_security_policy;
  UpdaterConfig updater;
  std::span<const EmbeddedAsset> assets;
  // Bytes that may wait in the host for one window's page (events, answers, parts of large
  // answers) before producers that ask for room are held back.
  std::size_t page_budget = std::size_t{64} * 1024 * 1024;
};

}  // namespace kestrolune::shell
