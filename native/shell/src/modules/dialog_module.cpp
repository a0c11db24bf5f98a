/*
 * Registers the "Dialog" operations. Each one reads its options from the call and passes them to
 * the backend together with scripted_dialog_answer(). The call is then resolved from the backend's
 * callback, and a chosen path is granted before the page sees it.
 */
#include "../app_core.hpp"
#include "builtin_modules.hpp"

namespace kestrolune::shell {
namespace json = boost::json;
namespace {

// A missing or null key gives the fallback. A value of the wrong type throws ArgumentError naming
// the key, for example "options.title".
template <class T>
T option(const Invoke& call, const json::object& options, const char* key, T fallback) {
  auto* v = options.if_contains(key);
  if (!v || v->is_null()) return fallback;
  try {
    return json::value_to<T>(*v);
  } catch (const std::exception&) {
    throw ArgumentError(call.command(), std::string("options.") + key, "has the wrong type");
  }
}

FileDialogRequest file_request(const Invoke& call, bool save) {
  const auto options = call.arg_or<json::object>("options", {});
  FileDialogRequest req;
  req.save = save;
  req.title = option<std::string>(call, options, "title", "");
  req.default_path = option<std::string>(call, options, "defaultPath", "");
  req.multiple = option<bool>(call, options, "multiple", false);
  req.directory = option<bool>(call, options, "directory", false);
  const auto filters = option<json::array>(call, options, "filters", {});
  // Each filter must be an object; one entry that is not an object refuses the whole call.
  for (const auto& f : filters) {
    const auto* obj = f.if_object();
    if (!obj) throw ArgumentError(call.command(), "options.filters", "holds a filter that is not an object");
    FileFilter filter;
    filter.name = option<std::string>(call, *obj, "name", "");
    filter.extensions = option<std::vector<std::string>>(call, *obj, "extensions", {});
    req.filters.push_back(std::move(filter));
  }
  return req;
}

void file_dialog(AppCore* core, Invoke invoke, bool save) {
  run_command(invoke, [&](Invoke& call) {
    const auto req = file_request(call, save);
    // A save dialog ignores multiple and always answers with a single path.
    const bool many = req.multiple && !save;
    // The label is copied before the move below, because the call is moved-from afterwards.
    const auto label = call.window_label();
    // The backend may answer after this returns, so the call moves into a shared pointer held by
    // the callback. If the callback is never run, the last owner's destructor rejects the call.
    auto pending = std::make_shared<Invoke>(std::move(call));
    core->backend().file_dialog(label, req, core->scripted_dialog_answer(),
                                [core, pending, many](std::optional<std::vector<std::string>> paths) {
                                  // A cancelled dialog (no list, or an empty one) resolves null
                                  // and grants nothing.
                                  if (!paths || paths->empty()) return pending->resolve(nullptr);
                                  core->grant_paths(*paths);
                                  // With multiple off, an answer of ["/a", "/b"] resolves to "/a".
                                  if (!many) return pending->resolve(json::value(paths->front()));
                                  json::array list;
                                  for (auto& p : *paths) list.emplace_back(p);
                                  pending->resolve(std::move(list));
                                });
  });
}

}  // namespace

void install_dialog_module(AppCore& core) {
  AppCore* c = &core;
  core.add_module_operation("Dialog", "openDialog", [c](Invoke invoke) { file_dialog(c, std::move(invoke), false); });
  core.add_module_operation("Dialog", "saveDialog", [c](Invoke invoke) { file_dialog(c, std::move(invoke), true); });
  core.add_module_operation("Dialog", "askDialog", [c](Invoke invoke) {
    run_command(invoke, [c](Invoke& call) {
      AskRequest req;
      req.message = call.arg<std::string>("message");
      req.title = call.arg_or<std::string>("title", "");
      req.kind = call.arg_or<std::string>("type", "info");
      const auto labels = call.arg_or<std::vector<std::string>>("buttonLabels", {});
      // Labels are used only when exactly two are given; any other count keeps the backend's
      // default buttons.
      if (labels.size() == 2) {
        req.yes_label = labels[0];
        req.no_label = labels[1];
      }
      const auto label = call.window_label();
      auto pending = std::make_shared<Invoke>(std::move(call));
      c->backend().ask_dialog(label, req, c->scripted_dialog_answer(), [pending](bool yes) { pending->resolve(yes); });
    });
  });
}

}  // namespace kestrolune::shell
