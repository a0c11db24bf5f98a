/*
 * Registers the "Event" operations. listen and unlisten act on listeners of the calling window,
 * and emit hands an event first to the host listeners and then to the page listeners of one window
 * or of every open one.
 */
#include "../core/host_listeners.hpp"
#include "../core/page_event_outbox.hpp"
#include "../core/page_listeners.hpp"
#include "../core/plugin_registry.hpp"
#include "../core/window_list.hpp"
#include "builtin_modules.hpp"

namespace kestrolune::shell {
namespace json = boost::json;

void install_event_module(const EventModuleParts& parts) {
  auto& page_listeners = parts.page_listeners;
  parts.registry.add_module_operation("Event", "listen", [&page_listeners](Invoke invoke) {
    run_command(invoke, [&page_listeners](Invoke& call) {
      auto event = call.arg<std::string>("event");
      auto handler = call.arg<std::uint32_t>("handler");
      // Resolves with the new listener's id, which the page passes back as eventId to unlisten.
      call.resolve(page_listeners.add(call.window_label(), event, handler));
    });
  });
  parts.registry.add_module_operation("Event", "unlisten", [&page_listeners](Invoke invoke) {
    run_command(invoke, [&page_listeners](Invoke& call) {
      auto event = call.arg<std::string>("event");
      auto id = call.arg<std::uint64_t>("eventId");
      // Resolves null even when no listener matched.
      page_listeners.remove(call.window_label(), event, id);
      call.resolve(nullptr);
    });
  });
  // The struct of references is captured by value; the inner lambda may take it by reference
  // because it runs before the outer one returns.
  parts.registry.add_module_operation("Event", "emit", [parts](Invoke invoke) {
    run_command(invoke, [&parts](Invoke& call) {
      PageEvent event;
      event.name = call.arg<std::string>("event");
      event.window_label = call.window_label();
      auto target = call.arg_or<std::string>("windowLabel", "");
      if (auto* p = call.args().if_contains("payload")) event.payload = *p;
      // Answered before delivery, so a failure while delivering is not reported:
      // reject_with_current_exception leaves an answered call alone.
      call.resolve(nullptr);
      parts.host_listeners.deliver(event);
      // The payload is serialized once, and the same text goes to every window.
      const auto text = json::serialize(event.payload);
      if (target.empty()) {
        // Without windowLabel the event goes to every open window, including the sender, in
        // creation order.
        for (const auto& label : parts.windows.labels()) parts.outbox.deliver_to_page(label, event.name, text);
      } else {
        parts.outbox.deliver_to_page(target, event.name, text);
      }
    });
  });
}

}  // namespace kestrolune::shell
