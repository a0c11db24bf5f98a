#pragma once
// The seam between the shell's logic and the platform: everything that touches the
// window system or the web view sits behind this interface. The GTK/WebKitGTK backend
// implements it; tests use a fake.
#include "kestrolune/shell/config.hpp"
#include "kestrolune/shell/plugin.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::shell {

struct SchemeRequest {
  std::string method;
  std::string path;                            // decoded path, begins with "/"
  std::string query;                           // without "?"
  std::map<std::string, std::string> headers;  // names in lower case
  // The window whose page made the request, when it is one of the shell's windows showing
  // a page of the app's own scheme; empty otherwise.
  std::string window_label = {};
};

// A response body read piece by piece as the web view consumes it, so that a large file is
// never held whole in memory. Reads come from a worker thread, one at a time.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // Fills at most `size` bytes and answers how many; 0 at the end. Throws std::runtime_error
  // when the source cannot be read.
  virtual std::size_t read(char* into, std::size_t size) = 0;
};

struct SchemeResponse {
  int status = 200;
  std::string reason = "OK";
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  // When set, the body comes from here instead of `body`, and is body_length bytes long.
  std::shared_ptr<BodyReader> body_reader = {};
  std::uint64_t body_length = 0;
};

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_path;
  bool multiple = false;
  bool directory = false;
};

struct AskRequest {
  std::string title;
  std::string message;
  std::string kind;  // "info", "warning" or "error"
  std::string yes_label = "Yes";
  std::string no_label = "No";
};

// Test builds answer the real dialog themselves instead of waiting for a person.
struct DialogAutoAnswer {
  bool accept = true;
  std::vector<std::string> paths;
};

// The geometry and state of a window as last seen; size is the size when neither
// maximized nor full screen.
struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
};

// What a window reports to the shell; all of it is called on the main thread.
struct WindowCallbacks {
  // The user or the system asks to close: answer true to close now, false when the shell
  // will close the window itself later (close_window).
  std::function<bool(const std::string& label)> on_close_requested;
  std::function<void(const std::string& label, const std::string& message)> on_message;
  std::function<void(const std::string& label)> on_page_load;
  std::function<void(const std::string& label, WindowEventKind kind)> on_window_event;
  // A navigation the view refused that the shell may hand to the system browser.
  std::function<void(const std::string& url)> on_external_navigation;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Before the first window: a scheme served to the page (registered as secure and
  // CORS-enabled, so the page's origin and its storage stay fixed).
  virtual void register_scheme(const std::string& scheme, SchemeHandler handler) = 0;

  // Creates and shows a window whose view runs init_script at document start in every page
  // and loads start_url. Only URLs of app_scheme load in the view; messages from a page of
  // any other origin are dropped.
  virtual void create_window(const WindowConfig& config, const std::string& app_scheme, const std::string& start_url,
                             const std::string& init_script, WindowCallbacks callbacks) = 0;
  // Runs script in the window's page. `done` runs once, on the main thread and never within
  // this call, when the page has run the script or it could not run (no such window, the
  // page replaced or gone, the script threw).
  virtual void evaluate_script(const std::string& label, const std::string& script, std::function<void()> done) = 0;
  virtual void close_window(const std::string& label) = 0;

  // Safe from any thread.
  virtual void post_to_main(std::function<void()> task) = 0;
  // Runs the event loop until quit; answers the exit code.
  virtual int run() = 0;
  virtual void quit(int code) = 0;

  virtual bool open_default(const std::string& url) = 0;

  // Dialogs, modal to the window. done receives the chosen paths, or nothing when cancelled.
  virtual void file_dialog(const std::string& label, const FileDialogRequest& request,
                           std::optional<DialogAutoAnswer> auto_answer,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual void ask_dialog(const std::string& label, const AskRequest& request,
                          std::optional<DialogAutoAnswer> auto_answer, std::function<void(bool yes)> done) = 0;

  virtual std::optional<WindowState> window_state(const std::string& label) const = 0;
  virtual std::filesystem::path user_data_dir() const = 0;
};

}  // namespace kestrolune::shell
