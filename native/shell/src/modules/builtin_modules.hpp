#pragma once
// The shell's own page-side modules: "Event", "Dialog", "Fs" and "Shell".
namespace kestrolune::shell {

class AppCore;
class HostListeners;
class PageEventOutbox;
class PageListeners;
class PluginRegistry;
class WindowList;

// What the "Event" module works with; all of it outlives the module's operations.
struct EventModuleParts {
  PluginRegistry& registry;
  PageListeners& page_listeners;
  HostListeners& host_listeners;
  PageEventOutbox& outbox;
  const WindowList& windows;
};

void install_event_module(const EventModuleParts& parts);
void install_dialog_module(AppCore& core);
void install_fs_module(AppCore& core);
void install_shell_module(AppCore& core);

}  // namespace kestrolune::shell
