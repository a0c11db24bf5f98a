#pragma once
// Closing a window whose page wants to finish its work first: the page hears
// close_requested_event and answers with close_ready_event; the window closes at the
// answer, or after two seconds whatever the page does. Main thread only.
#include "../backend.hpp"
#include "host_listeners.hpp"
#include "page_event_outbox.hpp"
#include "page_listeners.hpp"
#include "plugin_registry.hpp"
#include "shell_runtime.hpp"
#include "weak_owner.hpp"

#include <cstdint>
#include <map>
#include <string>

namespace kestrolune::shell {

class CloseProtocol {
 public:
  // The page's side of a close: the event it hears and the one it answers with.
  static constexpr const char* close_requested_event = "kalio://close-requested";
  static constexpr const char* close_ready_event = "kalio://close-ready";

  CloseProtocol(Backend& backend, PluginRegistry& registry, const PageListeners& page_listeners,
                HostListeners& host_listeners, PageEventOutbox& outbox, ShellRuntime& runtime, WeakOwner owner);

  // Answers true to close at once; otherwise the page is told and has up to two seconds.
  bool on_close_requested(const std::string& window_label);
  void on_destroyed(const std::string& window_label);

 private:
  void finish_close(const std::string& window_label);

  Backend& backend_;
  PluginRegistry& registry_;
  const PageListeners& page_listeners_;
  HostListeners& host_listeners_;
  PageEventOutbox& outbox_;
  ShellRuntime& runtime_;
  WeakOwner owner_;
  std::map<std::string, std::uint64_t> closing_;  // window -> close attempt
  std::map<std::string, ListenerId> closing_listeners_;
  std::uint64_t next_close_attempt_ = 1;
};

}  // namespace kestrolune::shell
