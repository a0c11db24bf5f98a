#include "gtk_backend_impl.hpp"

#include "../src/private_directory.hpp"

#include <glib-unix.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace kestrolune::shell {

namespace gtk {
namespace {

// The app's own web processes play asset URLs through our GStreamer source: our web process
// extension ("web-process" beside the binary) points their media player at the source's
// folder ("gstreamer-1.0" beside it). Nothing of it enters the host's environment, which
// every program the host starts would inherit.
void let_media_read_assets(WebKitWebContext* context) {
  std::error_code error;
  const auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  if (error) return;
  webkit_web_context_set_web_extensions_directory(context, (folder / "web-process").c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string((folder / "gstreamer-1.0").c_str()));
}

}  // namespace

GtkBackend::GtkBackend(const GtkBackendOptions& options) : options_(options) {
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
  context_.reset(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager_.get(), nullptr)));
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  let_media_read_assets(context_.get());
  if (options.automation) allow_automation();
  // A session logout sends SIGTERM, a terminal's Ctrl+C SIGINT: both end the application the
  // way closing its window does, so the page saves its work and the window state is written.
  // GLib runs the handler on the main loop, where the windows live.
  for (const int signal : {SIGTERM, SIGINT})
    signal_sources_.push_back(g_unix_signal_add(signal, &GtkBackend::on_termination_signal, this));
  gdk_event_handler_set(&GtkBackend::on_gdk_event, this, nullptr);
}

GtkBackend::~GtkBackend() {
  gdk_event_handler_set(reinterpret_cast<GdkEventFunc>(gtk_main_do_event), nullptr, nullptr);
  for (const guint source : signal_sources_) g_source_remove(source);
}

gboolean GtkBackend::on_termination_signal(gpointer data) {
  static_cast<GtkBackend*>(data)->request_close_all();
  return G_SOURCE_CONTINUE;
}

void GtkBackend::on_gdk_event(GdkEvent* event, gpointer data) {
  // GDK lists WM_DELETE_WINDOW on the client leader too, an unmapped window of its own that
  // tools finding windows by name (and session managers) may address. No widget answers a
  // close request there, so GTK would drop it: it closes the application instead.
  if (event->type == GDK_DELETE && !gtk_get_event_widget(event)) {
    static_cast<GtkBackend*>(data)->request_close_all();
    return;
  }
  gtk_main_do_event(event);
}

void GtkBackend::post_to_main(std::function<void()> task) {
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

int GtkBackend::run() {
  gtk_main();
  return exit_code_;
}

void GtkBackend::quit(int code) {
  exit_code_ = code;
  if (gtk_main_level() > 0) gtk_main_quit();
}

bool GtkBackend::open_default(const std::string& url) {
  GError* error = nullptr;
  GPtr<GAppLaunchContext> launch(g_app_launch_context_new());
  web_painting_.keep_out_of(launch.get());
  const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), launch.get(), &error);
  if (error) g_error_free(error);
  return ok;
}

std::filesystem::path GtkBackend::user_data_dir() const { return g_get_user_data_dir(); }

}  // namespace gtk

std::unique_ptr<Backend> make_gtk_backend(const GtkBackendOptions& options) {
  return std::make_unique<gtk::GtkBackend>(options);
}

}  // namespace kestrolune::shell
