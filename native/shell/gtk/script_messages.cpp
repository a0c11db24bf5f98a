// The page's messages to the host: invoke calls arrive as JSON text through the script
// message handler, and only from a page of the app's own origin.
#include "gtk_backend_impl.hpp"

namespace kestrolune::shell::gtk {

void GtkBackend::listen_to_page(WebKitUserContentManager* content, Window* w) {
  webkit_user_content_manager_register_script_message_handler(content, "kalio");
  g_signal_connect(content, "script-message-received::kalio", G_CALLBACK(&GtkBackend::on_script_message), w);
}

void GtkBackend::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<Window*>(data);
  // A page of any other origin (which the navigation lock should never let in) is not heard.
  if (!from_app_page(w) || !w->callbacks.on_message) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GChars text(jsc_value_to_string(value));
  w->callbacks.on_message(w->label, text.get());
}

}  // namespace kestrolune::shell::gtk
