/*
 * Produces two kinds of script that join a page to the host: the document-start script that
 * defines the page's transport globals with the window's label written into it, and the short
 * script the host evaluates to answer a call by its callback id. The second calls runCallback,
 * which the first defines, so answer scripts only work in pages where the runtime script has run.
 */
#include "page_runtime.hpp"

#include <boost/json.hpp>

namespace kestrolune::shell {
namespace {

// Page side of the transport. Calls travel as JSON text through the "kalio" message
// handler: {cmd, callback, error, payload}. The host answers by running the callback or
// the error callback by id; byte results reach the caller as a Uint8Array, carried as Base64
// in the answering scripts (large ones in parts, see bytesPart). Callback
// ids are random so that answers meant for a previous page are not taken for answers to
// this one.
constexpr const char* runtime = R"JS((function () {
  if (window.__KALIO_INTERNALS__) return;
  var port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kalio;
  var callbacks = new Map();
  // Random values are drawn in blocks: one draw per id cost more than the rest of a call.
  var ids = new Uint32Array(64);
  var nextId = ids.length;
  function newId() {
    var id;
    do {
      if (nextId === ids.length) {
        crypto.getRandomValues(ids);
        nextId = 0;
      }
      id = ids[nextId++];
    } while (id === 0 || callbacks.has(id));
    return id;
  }
  function transformCallback(fn, once) {
    var id = newId();
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function runCallback(id, data) {
    var entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    if (typeof entry.fn === "function") entry.fn(data);
  }
  function bytes(base64) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(base64);
    var text = atob(base64);
    var out = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
    return out;
  }
  // A large byte result arrives in parts, each decoded into the one array for its call as
  // it comes; parts for a callback this page does not have (an earlier page's) are dropped.
  var partial = new Map();
  function bytesPart(key, offset, total, base64) {
    if (!callbacks.has(key)) return;
    var whole = partial.get(key);
    if (!whole) partial.set(key, (whole = new Uint8Array(total)));
    if (typeof whole.setFromBase64 === "function") whole.subarray(offset).setFromBase64(base64);
    else whole.set(bytes(base64), offset);
  }
  function bytesTake(key) {
    var whole = partial.get(key) || new Uint8Array(0);
    partial.delete(key);
    return whole;
  }
  function ipc(message) {
    if (!port) throw new Error("the host transport is not available");
    port.postMessage(JSON.stringify(message));
  }
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var error = 0;
      var callback = transformCallback(function (value) { unregisterCallback(error); resolve(value); }, true);
      error = transformCallback(function (value) { unregisterCallback(callback); reject(value); }, true);
      try {
        ipc({ cmd: cmd, callback: callback, error: error, payload: args === undefined ? {} : args });
      } catch (e) {
        unregisterCallback(callback);
        unregisterCallback(error);
        reject(e);
      }
    });
  }
  var internals = {
    metadata: { currentWindow: { label: __LABEL__ }, windows: [{ label: __LABEL__ }] },
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    runCallback: runCallback,
    bytes: bytes,
    bytesPart: bytesPart,
    bytesTake: bytesTake,
    ipc: ipc
  };
  Object.defineProperty(window, "__KALIO_INTERNALS__", { value: internals });
  Object.defineProperty(window, "__KALIO_IPC__", { value: ipc });
  Object.defineProperty(window, "__KALIO_INVOKE__", { value: invoke });
  // Local files reach the page through the asset protocol, the path as one URI component.
  Object.defineProperty(window, "__KALIO__", {
    value: {
      convertFileSrc: function (path, protocol) {
        return (protocol || "asset") + "://localhost/" + encodeURIComponent(path);
      }
    }
  });
})();
)JS";

}  // namespace

// The label enters the script as a JSON string literal, quoted and escaped, so any label reads
// back in the page as the same string; e.g. main becomes "main", written into both the current
// window and the windows list. The constant is copied, so each window gets its own text.
std::string page_runtime_script(const std::string& window_label) {
  std::string script = runtime;
  const std::string label = boost::json::serialize(boost::json::value(window_label));
  const std::string marker = "__LABEL__";
  // The search resumes after the inserted text, so a label that itself contains the marker is not
  // replaced again and the loop ends.
  for (auto pos = script.find(marker); pos != std::string::npos; pos = script.find(marker, pos + label.size()))
    script.replace(pos, marker.size(), label);
  return script;
}

// The callback id is written in decimal and json_argument verbatim, so the caller must pass
// complete JSON text; e.g. id 7 with {"ok":true} gives
// window.__KALIO_INTERNALS__.runCallback(7,{"ok":true}). runCallback ignores an id the page no
// longer holds, such as one already answered or one from an earlier page.
std::string callback_script(std::uint32_t callback, const std::string& json_argument) {
  return "window.__KALIO_INTERNALS__.runCallback(" + std::to_string(callback) + "," + json_argument + ")";
}

}  // namespace kestrolune::shell
