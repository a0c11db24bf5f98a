/*
 * Declares the GTK implementation of Backend and the small records its callbacks share. GPtr and
 * GChars own GLib references and strings, releasing them when they leave scope. Each window is a
 * heap Window keyed by label in windows_, and each scheme is a heap SchemeEntry in schemes_. Their
 * fixed addresses are the user data that GTK and WebKit pass back to the static handlers, which
 * recover the backend from those records. The test hooks exist only under KESTROLUNE_TEST_BUILD.
 */
#pragma once
// The GTK backend's class, shared by the files that implement it one concern each:
// gtk_backend.cpp (start-up, main loop, main-thread tasks), window.cpp (windows, views and
// the navigation lock), scheme.cpp (custom schemes), script_messages.cpp (the page's
// messages), dialogs.cpp and automation.cpp (WebDriver and the test build's hooks); beside
// them web_painting.cpp (how the web processes paint).
#include "gtk_backend.hpp"
#include "web_painting.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrolune::shell::gtk {

// GPtr's deleter unrefs instead of deleting, so a GPtr holds exactly one reference and must
// receive one the caller owns, such as a fresh g_object_new result.
template <class T>
struct GObjectDeleter {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Releases strings that GLib hands over to be freed with g_free, such as those from
// g_uri_unescape_string and jsc_value_to_string.
struct CharDeleter {
  void operator()(char* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, CharDeleter>;

class GtkBackend;

// Per-window record whose address handlers such as on_raw_message receive as user data. The
// unique_ptr in windows_ keeps that address fixed while the map changes.
struct Window {
  GtkBackend* backend = nullptr;
  std::string label;
  std::string app_scheme;
  WindowCallbacks callbacks;
  // window stays null until created, and parent_of checks it before use.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WindowState state;
};

// Passed to WebKit as a scheme's user data. Its backend pointer lets the static on_scheme_request
// reach windows_ through app_window_of.
struct SchemeEntry {
  GtkBackend* backend = nullptr;
  SchemeHandler handler;
};

class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(const GtkBackendOptions& options);
  ~GtkBackend() override;

  void register_scheme(const std::string& scheme, SchemeHandler handler) override;
  void create_window(const WindowConfig& config, const std::string& app_scheme, const std::string& start_url,
                     const std::string& init_script, WindowCallbacks callbacks) override;
  void evaluate_script(const std::string& label, const std::string& script, std::function<void()> done) override;
  void close_window(const std::string& label) override;
  void post_to_main(std::function<void()> task) override;
  int run() override;
  void quit(int code) override;
  bool open_default(const std::string& url) override;
  std::filesystem::path user_data_dir() const override;
  std::optional<WindowState> window_state(const std::string& label) const override;
  void file_dialog(const std::string& label, const FileDialogRequest& request,
                   std::optional<DialogAutoAnswer> auto_answer,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void ask_dialog(const std::string& label, const AskRequest& request, std::optional<DialogAutoAnswer> auto_answer,
                  std::function<void(bool yes)> done) override;

 private:
  // window.cpp
  static bool from_app_page(Window* w);
  // Supplies SchemeRequest::window_label for the view that made a scheme request.
  static std::string app_window_of(GtkBackend* self, WebKitWebView* view);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);
  static bool close_now(Window* w);
  static void on_view_close(WebKitWebView*, gpointer data);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_query_tooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer);
  static void on_script_evaluated(GObject* view, GAsyncResult* result, gpointer data);
  // SIGTERM and SIGINT close every window as a close request does, and so does a close
  // request sent to the application's client leader window.
  static gboolean on_termination_signal(gpointer data);
  static void on_gdk_event(GdkEvent* event, gpointer data);
  // It runs only on the main loop, since both callers are a GLib unix-signal source and the GDK
  // event handler.
  void request_close_all();

  // scheme.cpp
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  // Finishes a request with an empty body and the given status. It is used for requests that never
  // reach a handler.
  static void finish_plain(WebKitURISchemeRequest* request, int status, const char* reason);

  // script_messages.cpp
  static void listen_to_page(WebKitUserContentManager* content, Window* w);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);

  // dialogs.cpp
  struct FileDialogPending;
  static void on_file_response(GtkDialog* d, gint response, gpointer data);
  static void free_file_pending(gpointer data, GClosure*);
  static void on_ask_response(GtkDialog* d, gint response, gpointer data);
  static void free_ask_pending(gpointer data, GClosure*);
  GtkWindow* parent_of(const std::string& label) const;
  // show_dialog is static because it needs only the dialog and its scripted answer, not the
  // backend's state.
  static void show_dialog(GtkWidget* dialog, const std::optional<DialogAutoAnswer>& auto_answer);

  // automation.cpp: WebDriver sessions, and the test build's own hooks.
  void allow_automation();
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data);
#ifdef KESTROLUNE_TEST_BUILD
  static void listen_to_raw_messages(WebKitUserContentManager* content, Window* w);
  static void on_raw_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data);
  static void report_load_finished(WebKitWebView* view);
#endif

  GtkBackendOptions options_;
  WebPainting web_painting_;
  // Declared before context_, so the context is destroyed first and the data manager it was built
  // with outlives it.
  GPtr<WebKitWebsiteDataManager> data_manager_;
  GPtr<WebKitWebContext> context_;
  // WebKit keeps each entry's address without a destroy notify, so an entry must live as long as
  // its registration.
  std::vector<std::unique_ptr<SchemeEntry>> schemes_;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  // The view returned to WebDriver's create-web-view request.
  WebKitWebView* automation_view_ = nullptr;
  // GLib source ids of the SIGTERM and SIGINT handlers, removed in the destructor.
  std::vector<guint> signal_sources_;
  // Set by quit and returned by run once gtk_main returns.
  int exit_code_ = 0;
};

}  // namespace kestrolune::shell::gtk
