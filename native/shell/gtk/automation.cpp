// WebDriver automation (test builds turn it on) and the test build's own hooks: the raw
// message echo that the invoke benchmark compares against, and the load report that the
// start-up benchmark times.
#include "gtk_backend_impl.hpp"

#include <cstdio>

namespace kestrolune::shell::gtk {

void GtkBackend::allow_automation() {
  webkit_web_context_set_automation_allowed(context_.get(), TRUE);
  g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&GtkBackend::on_automation_started), this);
}

void GtkBackend::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<GtkBackend*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->options_.automation_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(self->options_.automation_version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkBackend::on_automation_create_view), self);
}

WebKitWebView* GtkBackend::on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  // The session drives the application's own window rather than opening another.
  return static_cast<GtkBackend*>(data)->automation_view_;
}

#ifdef KESTROLUNE_TEST_BUILD
// No parsing, no dispatch: just the message back into the page.
void GtkBackend::listen_to_raw_messages(WebKitUserContentManager* content, Window* w) {
  webkit_user_content_manager_register_script_message_handler(content, "kalio_raw");
  g_signal_connect(content, "script-message-received::kalio_raw", G_CALLBACK(&GtkBackend::on_raw_message), w);
}

void GtkBackend::on_raw_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (!from_app_page(w)) return;
  GChars text(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
  std::string script = "window.__KALIO_RAW_PONG__ && window.__KALIO_RAW_PONG__(";
  script += text.get();
  script += ")";
  webkit_web_view_evaluate_javascript(w->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkBackend::report_load_finished(WebKitWebView* view) {
  if (!g_getenv("KESTROLUNE_REPORT_LOAD")) return;
  std::printf("load-finished %s\n", webkit_web_view_get_uri(view));
  std::fflush(stdout);
}
#endif

}  // namespace kestrolune::shell::gtk
