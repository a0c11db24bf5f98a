#include "invoke_router.hpp"

#include "../invoke_message.hpp"
#include "../page_runtime.hpp"
#include "kestrolune/common/base64.hpp"

#include <algorithm>
#include <utility>

namespace kestrolune::shell {
namespace json = boost::json;

namespace {

// Operations of the shell that the page may never use, whatever the page sends.
bool module_refused(const std::string& module) {
  static const char* refused[] = {"Notification", "Process",        "Window",    "App",
                                  "Cli",          "GlobalShortcut", "Clipboard", "Http"};
  return std::any_of(std::begin(refused), std::end(refused), [&](const char* m) { return module == m; });
}

std::string not_allowed(const std::string& module, const std::string& operation) {
  return "the page may not use " + module + "." + operation;
}

}  // namespace

InvokeRouter::InvokeRouter(const PluginRegistry& registry, PageEventOutbox& outbox, WeakOwner owner)
    : registry_(registry), outbox_(outbox), owner_(std::move(owner)) {}

InvokeResponder InvokeRouter::responder_for(const std::string& window_label, std::uint32_t callback,
                                            std::uint32_t error) {
  return [this, owner = owner_(), window_label, callback, error](const InvokeAnswer& answer) {
    auto alive = owner.lock();
    if (!alive) return;
    const auto target = answer.ok ? callback : error;
    if (answer.bytes && answer.bytes->size() >= parts_threshold) {
      outbox_.run_on_main_in_order([this, owner, window_label, target, bytes = answer.bytes] {
        if (auto still = owner.lock()) outbox_.send_each(window_label, byte_part_scripts(target, bytes));
      });
      return;
    }
    std::string argument;
    if (answer.bytes) {
      argument = "window.__KALIO_INTERNALS__.bytes(\"" + common::base64_encode(*answer.bytes) + "\")";
    } else {
      argument = json::serialize(answer.value);
    }
    auto script = callback_script(target, argument);
    // Counted from now: the answer is part of what waits for the page.
    auto charge = outbox_.budget().charge(window_label, script.size());
    outbox_.run_on_main_in_order([this, owner, window_label, script = std::move(script),
                                  charge = std::make_shared<PageCharge>(std::move(charge))]() mutable {
      if (auto still = owner.lock()) outbox_.send_script(window_label, std::move(script), std::move(*charge));
    });
  };
}

ScriptMaker InvokeRouter::byte_part_scripts(std::uint32_t callback,
                                            std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
  // Each part is encoded only when the page is about to take it, so that only a few parts of
  // the answer's Base64 exist at a time. A page that replaces this one before they arrive has
  // no callback of that id, so it drops them.
  const std::string key = std::to_string(callback);
  const std::string total = std::to_string(bytes->size());
  return [callback, key, total, bytes = std::move(bytes), offset = std::size_t{0},
          taken = false]() mutable -> std::optional<std::string> {
    if (offset < bytes->size()) {
      const auto part =
          std::span<const std::uint8_t>(*bytes).subspan(offset, std::min(part_size, bytes->size() - offset));
      auto script = "window.__KALIO_INTERNALS__.bytesPart(" + key + "," + std::to_string(offset) + "," + total + ",\"" +
                    common::base64_encode(part) + "\")";
      offset += part.size();
      return script;
    }
    if (taken) return std::nullopt;
    taken = true;
    return callback_script(callback, "window.__KALIO_INTERNALS__.bytesTake(" + key + ")");
  };
}

void InvokeRouter::on_page_message(const std::string& window_label, const std::string& text, const AppHandle& app) {
  auto message = read_invoke_message(text);
  if (!message) return;  // not a call: nobody waits for an answer
  auto responder = responder_for(window_label, message->callback, message->error);
  if (auto* why = std::get_if<std::string>(&message->args)) {
    responder(InvokeAnswer{false, json::value(*why), nullptr});
    return;
  }
  dispatch(Invoke(std::move(message->cmd), std::move(std::get<json::object>(message->args)), window_label,
                  std::move(responder), app),
           app);
}

void InvokeRouter::dispatch(Invoke invoke, const AppHandle& app) {
  const auto& cmd = invoke.command();
  if (cmd == "kalio") return dispatch_module(std::move(invoke), app);
  if (cmd.rfind("plugin:", 0) == 0) return dispatch_plugin(std::move(invoke));
  if (!invoke_handler_) {
    invoke.reject(json::value("command " + cmd + " not found"));
    return;
  }
  // The handler matches the name and spawns; an exception it throws is its answer.
  try {
    invoke_handler_(std::move(invoke));
  } catch (...) {
  }
}

void InvokeRouter::dispatch_module(Invoke invoke, const AppHandle& app) {
  std::string module, operation;
  json::object message;
  if (auto* m = invoke.args().if_contains("__kalioModule"); m && m->is_string()) module = m->as_string();
  if (auto* msg = invoke.args().if_contains("message"); msg && msg->is_object()) message = msg->as_object();
  if (auto* op = message.if_contains("cmd"); op && op->is_string()) operation = op->as_string();
  message.erase("cmd");

  const ModuleOperation* op = module_refused(module) ? nullptr : registry_.module_operation(module, operation);
  if (!op) return invoke.reject(json::value(not_allowed(module, operation)));
  const std::string label = invoke.window_label();
  (*op)(Invoke(
      module + "." + operation, std::move(message), label,
      [outer = std::make_shared<Invoke>(std::move(invoke))](InvokeAnswer a) {
        if (a.bytes) return outer->resolve_bytes(std::vector<std::uint8_t>(*a.bytes));
        if (a.ok) return outer->resolve(std::move(a.value));
        outer->reject(std::move(a.value));
      },
      app));
}

void InvokeRouter::dispatch_plugin(Invoke invoke) {
  // "plugin:" + name + "|" + command
  const auto& cmd = invoke.command();
  const auto bar = cmd.find('|');
  const std::string name = cmd.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
  const std::string command = bar == std::string::npos ? std::string() : cmd.substr(bar + 1);
  Plugin* plugin = registry_.plugin(name);
  if (!plugin) {
    invoke.reject(json::value("plugin " + name + " not found"));
    return;
  }
  // The plugin's dispatcher matches the name and hands its work to the runtime itself: no
  // hop to the runtime and back for a command that only answers.
  run_command(invoke, [&](Invoke& c) {
    if (!plugin->handle_command(command, c) && !c.answered())
      c.reject(json::value("command " + command + " not found"));
  });
}

}  // namespace kestrolune::shell
