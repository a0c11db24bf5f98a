#include "gtk_backend.hpp"

#include "../src/private_directory.hpp"
#include "body_reader_stream.hpp"
#include "kestrolune/common/ascii.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace kestrolune::shell {
namespace {

template <class T>
struct GObjectDeleter {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct CharDeleter {
  void operator()(char* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, CharDeleter>;

// The app's origin is its scheme on the host "localhost" without a port: the same scheme
// under another host is another origin, with local storage of its own.
bool is_app_origin(const char* uri, const std::string& scheme) {
  if (!uri) return false;
  const std::string_view u(uri);
  const std::string origin = scheme + "://localhost";
  return u.starts_with(origin) && (u.size() == origin.size() || u[origin.size()] == '/');
}

class GtkBackend;

struct Window {
  GtkBackend* backend = nullptr;
  std::string label;
  std::string app_scheme;
  WindowCallbacks callbacks;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WindowState state;
};

struct SchemeEntry {
  GtkBackend* backend = nullptr;
  SchemeHandler handler;
};

class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(const GtkBackendOptions& options) : options_(options) {
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
    const std::string data = std::string(g_get_user_data_dir()) + "/" + options.data_dir_name + "/webview";
    const std::string cache = std::string(g_get_user_cache_dir()) + "/" + options.data_dir_name + "/webview";
    // Made before the web view's storage fills them, which would use the umask's mode.
    for (const auto& dir : {data, cache}) {
      make_private_directory(std::filesystem::path(dir).parent_path());
      make_private_directory(dir);
    }
    data_manager_.reset(webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                        cache.c_str(), nullptr));
    context_.reset(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager_.get(), nullptr)));
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    if (options.automation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&GtkBackend::on_automation_started), this);
    }
  }

  ~GtkBackend() override = default;

  void register_scheme(const std::string& scheme, SchemeHandler handler) override {
    auto entry = std::make_unique<SchemeEntry>(SchemeEntry{this, std::move(handler)});
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), &GtkBackend::on_scheme_request,
                                           entry.get(), nullptr);
    auto* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    schemes_.push_back(std::move(entry));
  }

  void create_window(const WindowConfig& config, const std::string& app_scheme, const std::string& start_url,
                     const std::string& init_script, WindowCallbacks callbacks) override {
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
    webkit_user_content_manager_register_script_message_handler(content.get(), "kalio");
    g_signal_connect(content.get(), "script-message-received::kalio", G_CALLBACK(&GtkBackend::on_script_message),
                     w.get());
#ifdef KESTROLUNE_TEST_BUILD
    // The raw message round trip the invoke benchmark compares against: no parsing, no
    // dispatch, just the message back into the page.
    webkit_user_content_manager_register_script_message_handler(content.get(), "kalio_raw");
    g_signal_connect(content.get(), "script-message-received::kalio_raw", G_CALLBACK(&GtkBackend::on_raw_message),
                     w.get());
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

    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                           "user-content-manager", content.get(), "settings", settings,
                                           "website-policies", policies.get(), "is-controlled-by-automation",
                                           options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(&GtkBackend::on_decide_policy), w.get());
    g_signal_connect(w->view, "load-changed", G_CALLBACK(&GtkBackend::on_load_changed), w.get());
    g_signal_connect(w->view, "create", G_CALLBACK(&GtkBackend::on_create), w.get());
    g_signal_connect(w->view, "close", G_CALLBACK(&GtkBackend::on_view_close), w.get());

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w->window), static_cast<int>(config.width),
                                static_cast<int>(config.height));
    gtk_window_set_resizable(GTK_WINDOW(w->window), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(w->window), config.decorations);
    gtk_window_set_accept_focus(GTK_WINDOW(w->window), TRUE);
    if (config.icon_size > 0 &&
        config.icon_rgba.size() == static_cast<std::size_t>(config.icon_size) * config.icon_size * 4) {
      GBytes* pixels = g_bytes_new(config.icon_rgba.data(), config.icon_rgba.size());
      GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, config.icon_size,
                                                  config.icon_size, config.icon_size * 4);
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

  void evaluate_script(const std::string& label, const std::string& script) override {
    auto it = windows_.find(label);
    if (it == windows_.end() || !it->second->view) return;
    webkit_web_view_evaluate_javascript(it->second->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  void close_window(const std::string& label) override {
    auto it = windows_.find(label);
    if (it != windows_.end() && it->second->window) gtk_widget_destroy(it->second->window);
  }

  void post_to_main(std::function<void()> task) override {
    auto* boxed = new std::function<void()>(std::move(task));
    GSource* source = g_idle_source_new();
    // Default priority: answers to the page must not wait behind idle work such as redraws.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
  }

  int run() override {
    gtk_main();
    return exit_code_;
  }

  void quit(int code) override {
    exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  bool open_default(const std::string& url) override {
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return ok;
  }

  std::filesystem::path user_data_dir() const override { return g_get_user_data_dir(); }

  std::optional<WindowState> window_state(const std::string& label) const override {
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second->state;
  }

  void file_dialog(const std::string& label, const FileDialogRequest& request,
                   std::optional<DialogAutoAnswer> auto_answer,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    const auto action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                        : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title = !request.title.empty() ? request.title.c_str() : request.save ? "Save" : "Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title, parent_of(label), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                    request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, request.multiple && !request.save);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    for (const auto& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
    if (!request.default_path.empty()) {
      const std::filesystem::path p(request.default_path);
      if (request.save) {
        if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
      } else if (std::filesystem::is_directory(p)) {
        gtk_file_chooser_set_current_folder(chooser, p.c_str());
      } else {
        gtk_file_chooser_set_filename(chooser, p.c_str());
      }
    }
    auto* pending = new FileDialogPending{std::move(done), auto_answer};
    g_signal_connect_data(dialog, "response", G_CALLBACK(&GtkBackend::on_file_response), pending,
                          &GtkBackend::free_file_pending, G_CONNECT_DEFAULT);
    show_dialog(dialog, auto_answer);
  }

  void ask_dialog(const std::string& label, const AskRequest& request, std::optional<DialogAutoAnswer> auto_answer,
                  std::function<void(bool yes)> done) override {
    const auto type = request.kind == "warning" ? GTK_MESSAGE_WARNING
                      : request.kind == "error" ? GTK_MESSAGE_ERROR
                                                : GTK_MESSAGE_INFO;
    GtkWidget* dialog = gtk_message_dialog_new(parent_of(label), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               request.message.c_str());
    if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), request.no_label.c_str(), GTK_RESPONSE_NO, request.yes_label.c_str(),
                           GTK_RESPONSE_YES, nullptr);
    auto* pending = new std::function<void(bool)>(std::move(done));
    g_signal_connect_data(dialog, "response", G_CALLBACK(&GtkBackend::on_ask_response), pending,
                          &GtkBackend::free_ask_pending, G_CONNECT_DEFAULT);
    show_dialog(dialog, auto_answer);
  }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* entry = static_cast<SchemeEntry*>(data);
    SchemeRequest req;
    req.method = webkit_uri_scheme_request_get_http_method(request) ?: "GET";
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // GLib refuses a path that decodes to a NUL ("%00") or has a broken escape: such a
    // request reaches no handler (a NUL would cut a file path short).
    GChars path(g_uri_unescape_string(raw_path ? raw_path : "/", nullptr));
    if (!path) {
      finish_plain(request, 400, "Bad Request");
      return;
    }
    req.path = path.get();
    if (req.path.empty() || req.path[0] != '/') req.path.insert(0, "/");
    if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
      if (const char* q = g_uri_get_query(uri)) req.query = q;
      g_uri_unref(uri);
    }
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
      soup_message_headers_foreach(
          headers,
          [](const char* name, const char* value, gpointer out) {
            (*static_cast<std::map<std::string, std::string>*>(out))[common::ascii_lower(name)] = value;
          },
          &req.headers);
    }
    req.window_label = app_window_of(entry->backend, webkit_uri_scheme_request_get_web_view(request));

    SchemeResponse res;
    try {
      res = entry->handler(req);
    } catch (const std::exception& e) {
      res.status = 500;
      res.reason = "Internal Server Error";
      res.content_type = "text/plain";
      res.body = std::make_shared<const std::string>(e.what());
    }
    GPtr<GInputStream> stream;
    gint64 length = 0;
    if (res.body_reader) {
      stream.reset(body_reader_stream_new(res.body_reader));
      length = static_cast<gint64>(res.body_length);
    } else {
      auto* holder = new std::shared_ptr<const std::string>(res.body);
      GBytes* bytes = g_bytes_new_with_free_func(
          res.body->data(), res.body->size(),
          [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, holder);
      stream.reset(g_memory_input_stream_new_from_bytes(bytes));
      g_bytes_unref(bytes);
      length = static_cast<gint64>(res.body->size());
    }
    GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(res.status), res.reason.c_str());
    if (!res.content_type.empty()) webkit_uri_scheme_response_set_content_type(response.get(), res.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!res.content_type.empty()) soup_message_headers_replace(headers, "Content-Type", res.content_type.c_str());
    for (const auto& [name, value] : res.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  static void finish_plain(WebKitURISchemeRequest* request, int status, const char* reason) {
    GPtr<GInputStream> empty(g_memory_input_stream_new());
    GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(empty.get(), 0));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  static bool from_app_page(Window* w) { return is_app_origin(webkit_web_view_get_uri(w->view), w->app_scheme); }

  // The label of the shell's window that shows this view with a page of the app's scheme.
  static std::string app_window_of(GtkBackend* self, WebKitWebView* view) {
    if (!view) return {};
    for (const auto& [label, w] : self->windows_)
      if (w->view == view && from_app_page(w.get())) return label;
    return {};
  }

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* w = static_cast<Window*>(data);
    // A page of any other origin (which the navigation lock should never let in) is not heard.
    if (!from_app_page(w) || !w->callbacks.on_message) return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    GChars text(jsc_value_to_string(value));
    w->callbacks.on_message(w->label, text.get());
  }

#ifdef KESTROLUNE_TEST_BUILD
  static void on_raw_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (!from_app_page(w)) return;
    GChars text(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
    std::string script = "window.__KALIO_RAW_PONG__ && window.__KALIO_RAW_PONG__(";
    script += text.get();
    script += ")";
    webkit_web_view_evaluate_javascript(w->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
#endif

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (event == WEBKIT_LOAD_COMMITTED && w->callbacks.on_page_load) w->callbacks.on_page_load(w->label);
#ifdef KESTROLUNE_TEST_BUILD
    // The start-up benchmark times launch to this line.
    if (event == WEBKIT_LOAD_FINISHED && g_getenv("KESTROLUNE_REPORT_LOAD")) {
      std::printf("load-finished %s\n", webkit_web_view_get_uri(view));
      std::fflush(stdout);
    }
#else
    (void)view;
#endif
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    // The page never opens windows of its own; followed links go to the system browser.
    auto* w = static_cast<Window*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && webkit_navigation_action_is_user_gesture(action) && w->callbacks.on_external_navigation)
      w->callbacks.on_external_navigation(uri);
    return nullptr;
  }

  static bool close_now(Window* w) {
    return !w->callbacks.on_close_requested || w->callbacks.on_close_requested(w->label);
  }

  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (w->window && close_now(w)) gtk_widget_destroy(w->window);
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    return close_now(static_cast<Window*>(data)) ? FALSE : TRUE;
  }

  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* w = static_cast<Window*>(data);
    w->state.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    w->state.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    return FALSE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    GtkBackend* self = w->backend;
    const std::string label = w->label;
    if (self->automation_view_ == w->view) self->automation_view_ = nullptr;
    w->window = nullptr;
    w->view = nullptr;
    if (w->callbacks.on_window_event) w->callbacks.on_window_event(label, WindowEventKind::Destroyed);
  }

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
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

  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (w->callbacks.on_window_event) w->callbacks.on_window_event(w->label, WindowEventKind::Focused);
    return FALSE;
  }

  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<Window*>(data);
    if (w->callbacks.on_window_event) w->callbacks.on_window_event(w->label, WindowEventKind::Blurred);
    return FALSE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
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

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    // The session drives the application's own window rather than opening another.
    return static_cast<GtkBackend*>(data)->automation_view_;
  }

  // A file chooser refuses "accept" while nothing is selected; the test build's scripted
  // answer uses a response of its own.
  static constexpr gint auto_accept_response = 4242;

  struct FileDialogPending {
    std::function<void(std::optional<std::vector<std::string>>)> done;
    std::optional<DialogAutoAnswer> auto_answer;
  };

  static void on_file_response(GtkDialog* d, gint response, gpointer data) {
    auto* p = static_cast<FileDialogPending*>(data);
    std::optional<std::vector<std::string>> result;
    if (response == auto_accept_response && p->auto_answer) {
      result = p->auto_answer->paths;
    } else if (response == GTK_RESPONSE_ACCEPT) {
      {
        std::vector<std::string> paths;
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
        for (GSList* it = files; it; it = it->next) {
          paths.emplace_back(static_cast<char*>(it->data));
          g_free(it->data);
        }
        g_slist_free(files);
        if (!paths.empty()) result = std::move(paths);
      }
    }
    auto done = std::move(p->done);
    gtk_widget_destroy(GTK_WIDGET(d));
    if (done) done(std::move(result));
  }

  static void free_file_pending(gpointer data, GClosure*) { delete static_cast<FileDialogPending*>(data); }

  static void on_ask_response(GtkDialog* d, gint response, gpointer data) {
    auto done = std::move(*static_cast<std::function<void(bool)>*>(data));
    gtk_widget_destroy(GTK_WIDGET(d));
    if (done) done(response == GTK_RESPONSE_YES);
  }

  static void free_ask_pending(gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); }

  GtkWindow* parent_of(const std::string& label) const {
    auto it = windows_.find(label);
    return it != windows_.end() && it->second->window ? GTK_WINDOW(it->second->window) : nullptr;
  }

  static void show_dialog(GtkWidget* dialog, const std::optional<DialogAutoAnswer>& auto_answer) {
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show_all(dialog);
    if (!auto_answer) return;
    // The test build answers the dialog once it is on screen.
    const gint response = auto_answer->accept ? (GTK_IS_MESSAGE_DIALOG(dialog) ? GTK_RESPONSE_YES : auto_accept_response)
                                              : (GTK_IS_MESSAGE_DIALOG(dialog) ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL);
    auto* ref = g_object_ref(dialog);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 50,
        [](gpointer data) -> gboolean {
          auto* d = static_cast<std::pair<GtkDialog*, gint>*>(data);
          gtk_dialog_response(d->first, d->second);
          return G_SOURCE_REMOVE;
        },
        new std::pair<GtkDialog*, gint>(GTK_DIALOG(ref), response),
        [](gpointer data) {
          auto* d = static_cast<std::pair<GtkDialog*, gint>*>(data);
          g_object_unref(d->first);
          delete d;
        });
  }

  GtkBackendOptions options_;
  GPtr<WebKitWebsiteDataManager> data_manager_;
  GPtr<WebKitWebContext> context_;
  std::vector<std::unique_ptr<SchemeEntry>> schemes_;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  WebKitWebView* automation_view_ = nullptr;
  int exit_code_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_gtk_backend(const GtkBackendOptions& options) {
  return std::make_unique<GtkBackend>(options);
}

}  // namespace kestrolune::shell
