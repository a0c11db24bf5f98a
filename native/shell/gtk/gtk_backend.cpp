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

// Adds `item` to a list held in an environment variable, keeping what is already there.
void add_to_environment_list(const char* name, const std::string& item, const char* separator) {
  std::string list = item;
  if (const char* others = g_getenv(name); others && *others) list += separator + std::string(others);
  g_setenv(name, list.c_str(), TRUE);
}

// The web processes inherit this environment. Their media player then plays asset URLs,
// through our GStreamer source for them (built into "gstreamer-1.0" beside the binary); the
// player refuses every scheme it was not told about, before looking for a source.
void let_media_read_assets() {
  std::error_code error;
  const auto binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  add_to_environment_list("GST_PLUGIN_PATH", (binary.parent_path() / "gstreamer-1.0").string(), ":");
  add_to_environment_list("WEBKIT_GST_ALLOWED_URI_PROTOCOLS", "asset", ",");
}

// Without a GPU render node (a bare X server, most virtual machines) WebKit's GL is Mesa's
// software renderer, where each GPU program of Skia is compiled by LLVM the first time its kind
// of drawing shows: the first node menu of a session stayed undrawn for seconds. The web
// processes inherit this environment; their CPU painter draws the same tiles without that
// wait. A value the user set is kept.
void paint_on_cpu_without_gpu() {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/dev/dri", error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("renderD")) return;
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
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
  let_media_read_assets();
  paint_on_cpu_without_gpu();
  data_manager_.reset(webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                      cache.c_str(), nullptr));
  context_.reset(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager_.get(), nullptr)));
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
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
  const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return ok;
}

std::filesystem::path GtkBackend::user_data_dir() const { return g_get_user_data_dir(); }

}  // namespace gtk

std::unique_ptr<Backend> make_gtk_backend(const GtkBackendOptions& options) {
  return std::make_unique<gtk::GtkBackend>(options);
}

}  // namespace kestrolune::shell
