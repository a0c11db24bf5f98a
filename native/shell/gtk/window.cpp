// Windows and their web views: creation, geometry and state, closing, and the navigation
// lock that keeps every page but the app's own out of the view.
#include "gtk_backend_impl.hpp"

#include <stdexcept>
#include <string_view>
#include <utility>

namespace kestrolune::shell::gtk {
namespace {

// The app's origin is its scheme on the host "localhost" without a port: the same scheme
// under another host is another origin, with local storage of its own.
bool is_app_origin(const char* uri, const std::string& scheme) {
  if (!uri) return false;
  const std::string_view u(uri);
  const std::string origin = scheme + "://localhost";
  return u.starts_with(origin) && (u.size() == origin.size() || u[origin.size()] == '/');
}

}  // namespace

void GtkBackend::create_window(const WindowConfig& config, const std::string& app_scheme, const std::string& start_url,
                               const std::string& init_script, WindowCallbacks callbacks) {
  if (windows_.count(config.label)) throw std::runtime_error("a window labelled " + config.label + " exists");
  auto w = std::make_unique<Window>();
  w->backend = this;
  w->label = config.label;
  w->app_scheme = app_scheme;
  w->callbacks = std::move(callbacks);

  GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  WebKitUserScript* script = webkit_user_script_new(init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);
  listen_to_page(content.get(), w.get());
#ifdef KESTROLUNE_TEST_BUILD
  listen_to_raw_messages(content.get(), w.get());
#endif

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_user_agent(settings, config.user_agent.c_str());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);

  // Sounds are started by graph events, not by clicks: the default policy would keep them
  // silent until the user first clicked in the page.
  GPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                         content.get(), "settings", settings, "website-policies", policies.get(),
                                         "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(&GtkBackend::on_decide_policy), w.get());
  g_signal_connect(w->view, "load-changed", G_CALLBACK(&GtkBackend::on_load_changed), w.get());
  g_signal_connect(w->view, "create", G_CALLBACK(&GtkBackend::on_create), w.get());
  g_signal_connect(w->view, "close", G_CALLBACK(&GtkBackend::on_view_close), w.get());
  g_signal_connect(w->view, "query-tooltip", G_CALLBACK(&GtkBackend::on_query_tooltip), nullptr);

  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(w->window), static_cast<int>(config.width), static_cast<int>(config.height));
  gtk_window_set_resizable(GTK_WINDOW(w->window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(w->window), config.decorations);
  gtk_window_set_accept_focus(GTK_WINDOW(w->window), TRUE);
  if (config.icon_size > 0 &&
      config.icon_rgba.size() == static_cast<std::size_t>(config.icon_size) * config.icon_size * 4) {
    GBytes* pixels = g_bytes_new(config.icon_rgba.data(), config.icon_rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, config.icon_size, config.icon_size,
                                                config.icon_size * 4);
    gtk_window_set_icon(GTK_WINDOW(w->window), icon);
    g_object_unref(icon);
    g_bytes_unref(pixels);
  }
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_signal_connect(w->window, "delete-event", G_CALLBACK(&GtkBackend::on_delete_event), w.get());
  g_signal_connect(w->window, "destroy", G_CALLBACK(&GtkBackend::on_destroy), w.get());
  g_signal_connect(w->window, "configure-event", G_CALLBACK(&GtkBackend::on_configure), w.get());
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(&GtkBackend::on_window_state), w.get());
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(&GtkBackend::on_focus_in), w.get());
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(&GtkBackend::on_focus_out), w.get());

  w->state.width = static_cast<int>(config.width);
  w->state.height = static_cast<int>(config.height);
  w->state.decorated = config.decorations;
  w->state.visible = config.visible;
  if (config.x && config.y) {
    gtk_window_move(GTK_WINDOW(w->window), *config.x, *config.y);
    w->state.x = *config.x;
    w->state.y = *config.y;
  }
  webkit_web_view_load_uri(w->view, start_url.c_str());
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(w->window));
  if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(w->window));
  if (config.visible) gtk_widget_show_all(w->window);
  if (!automation_view_) automation_view_ = w->view;
  windows_[config.label] = std::move(w);
}

void GtkBackend::evaluate_script(const std::string& label, const std::string& script, std::function<void()> done) {
  auto it = windows_.find(label);
  if (it == windows_.end() || !it->second->view) {
    if (done) post_to_main(std::move(done));
    return;
  }
  // The web view answers every evaluation, also when its page or its web process goes away
  // first, and keeps itself alive until then.
  auto boxed = std::make_unique<std::function<void()>>(std::move(done));
  webkit_web_view_evaluate_javascript(it->second->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, &GtkBackend::on_script_evaluated, boxed.release());
}

void GtkBackend::on_script_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  // A script that threw or did not run is done all the same.
  if (error) g_error_free(error);
  if (*done) (*done)();
}

void GtkBackend::close_window(const std::string& label) {
  auto it = windows_.find(label);
  if (it != windows_.end() && it->second->window) gtk_widget_destroy(it->second->window);
}

std::optional<WindowState> GtkBackend::window_state(const std::string& label) const {
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second->state;
}

bool GtkBackend::from_app_page(Window* w) { return is_app_origin(webkit_web_view_get_uri(w->view), w->app_scheme); }

// The label of the shell's window that shows this view with a page of the app's scheme.
std::string GtkBackend::app_window_of(GtkBackend* self, WebKitWebView* view) {
  if (!view) return {};
  for (const auto& [label, w] : self->windows_)
    if (w->view == view && from_app_page(w.get())) return label;
  return {};
}

gboolean GtkBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_origin(uri, w->app_scheme)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Links the user follows go to the system browser, if the shell allows the address.
  if (uri && webkit_navigation_action_is_user_gesture(action) && w->callbacks.on_external_navigation)
    w->callbacks.on_external_navigation(uri);
  return TRUE;
}

void GtkBackend::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && w->callbacks.on_page_load) w->callbacks.on_page_load(w->label);
#ifdef KESTROLUNE_TEST_BUILD
  if (event == WEBKIT_LOAD_FINISHED) report_load_finished(view);
#else
  (void)view;
#endif
}

GtkWidget* GtkBackend::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  // The page never opens windows of its own; followed links go to the system browser.
  auto* w = static_cast<Window*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && webkit_navigation_action_is_user_gesture(action) && w->callbacks.on_external_navigation)
    w->callbacks.on_external_navigation(uri);
  return nullptr;
}

bool GtkBackend::close_now(Window* w) {
  return !w->callbacks.on_close_requested || w->callbacks.on_close_requested(w->label);
}

void GtkBackend::on_view_close(WebKitWebView*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->window && close_now(w)) gtk_widget_destroy(w->window);
}

void GtkBackend::request_close_all() {
  // Destroying a window reports it gone; the last one gone ends the main loop.
  std::vector<Window*> open;
  for (const auto& [label, w] : windows_)
    if (w->window) open.push_back(w.get());
  if (open.empty()) {
    quit(0);
    return;
  }
  for (Window* w : open)
    if (w->window && close_now(w)) gtk_widget_destroy(w->window);
}

gboolean GtkBackend::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  return close_now(static_cast<Window*>(data)) ? FALSE : TRUE;
}

gboolean GtkBackend::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  w->state.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  w->state.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

void GtkBackend::on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  GtkBackend* self = w->backend;
  const std::string label = w->label;
  if (self->automation_view_ == w->view) self->automation_view_ = nullptr;
  w->window = nullptr;
  w->view = nullptr;
  if (w->callbacks.on_window_event) w->callbacks.on_window_event(label, WindowEventKind::Destroyed);
}

gboolean GtkBackend::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  // Keep the last normal geometry: a maximized or full-screen size is not what to restore.
  if (!w->state.maximized && !w->state.fullscreen) {
    gtk_window_get_size(GTK_WINDOW(widget), &w->state.width, &w->state.height);
    gtk_window_get_position(GTK_WINDOW(widget), &w->state.x, &w->state.y);
  }
  w->state.visible = gtk_widget_get_visible(widget);
  w->state.decorated = gtk_window_get_decorated(GTK_WINDOW(widget));
  if (w->callbacks.on_window_event) w->callbacks.on_window_event(w->label, WindowEventKind::Resized);
  return FALSE;
}

gboolean GtkBackend::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->callbacks.on_window_event) w->callbacks.on_window_event(w->label, WindowEventKind::Focused);
  return FALSE;
}

gboolean GtkBackend::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (w->callbacks.on_window_event) w->callbacks.on_window_event(w->label, WindowEventKind::Blurred);
  return FALSE;
}

// The page draws its own hints for titled elements, inside the window and gone with their
// element. The web view's own tooltip is a separate X window that may stand beyond the window
// and, without a compositor, stays on screen as a blank box for a while: this handler runs
// before the view's own and ends the query, so that tooltip never shows.
gboolean GtkBackend::on_query_tooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer) {
  g_signal_stop_emission_by_name(view, "query-tooltip");
  return FALSE;
}

}  // namespace kestrolune::shell::gtk
