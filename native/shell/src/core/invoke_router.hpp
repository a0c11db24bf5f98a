#pragma once
// Page -> host calls: reads each message, sends it to the shell's modules, a plugin or the
// application's invoke handler, and carries the answer back to the page.
#include "kestrolune/shell/app_builder.hpp"
#include "kestrolune/shell/invoke.hpp"
#include "page_event_outbox.hpp"
#include "plugin_registry.hpp"
#include "weak_owner.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kestrolune::shell {

class InvokeRouter {
 public:
  InvokeRouter(const PluginRegistry& registry, PageEventOutbox& outbox, WeakOwner owner);

  void set_invoke_handler(InvokeHandler handler) { invoke_handler_ = std::move(handler); }
  // Main thread: one message from a window's page; `app` is what the call's Invoke carries.
  void on_page_message(const std::string& window_label, const std::string& text, const AppHandle& app);

 private:
  InvokeResponder responder_for(const std::string& window_label, std::uint32_t callback, std::uint32_t error);
  static ScriptMaker byte_part_scripts(std::uint32_t callback, std::shared_ptr<const std::vector<std::uint8_t>> bytes);
  void dispatch(Invoke invoke, const AppHandle& app);
  void dispatch_module(Invoke invoke, const AppHandle& app);
  void dispatch_plugin(Invoke invoke);

  // Byte results reach the page as Base64 in the scripts that answer it. From this size on
  // they go in parts of part_size bytes, made a few at a time as the page takes those before
  // (never the whole answer's Base64 at once), which the page decodes into one array as they
  // arrive: no script, and no copy on either side, is ever much larger than a part.
  static constexpr std::size_t parts_threshold = 1024 * 1024;
  static constexpr std::size_t part_size = 1024 * 1024;

  const PluginRegistry& registry_;
  PageEventOutbox& outbox_;
  WeakOwner owner_;
  InvokeHandler invoke_handler_;
};

}  // namespace kestrolune::shell
