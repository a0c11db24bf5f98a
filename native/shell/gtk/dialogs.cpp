// Modal file choosers and yes/no questions; the test build answers them by script.
#include "gtk_backend_impl.hpp"

#include <utility>

namespace kestrolune::shell::gtk {
namespace {

// A file chooser refuses "accept" while nothing is selected; the test build's scripted
// answer uses a response of its own.
constexpr gint auto_accept_response = 4242;

}  // namespace

// Heap state for one file dialog's response handler. It is freed by free_file_pending when that
// handler is disconnected.
struct GtkBackend::FileDialogPending {
  std::function<void(std::optional<std::vector<std::string>>)> done;
  std::optional<DialogAutoAnswer> auto_answer;
};

void GtkBackend::file_dialog(const std::string& label, const FileDialogRequest& request,
                             std::optional<DialogAutoAnswer> auto_answer,
                             std::function<void(std::optional<std::vector<std::string>>)> done) {
  // Save takes precedence over directory, so a request with both flags set gets a save chooser.
  const auto action = request.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const char* title = !request.title.empty() ? request.title.c_str() : request.save ? "Save" : "Open";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title, parent_of(label), action, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Only open and folder choosers allow several selections, so a save chooser yields at most one
  // path.
  gtk_file_chooser_set_select_multiple(chooser, request.multiple && !request.save);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // Each extension becomes a glob: "png" gives "*.png", while "*" stays "*" so a filter can
    // match every file.
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  // A save request splits the default path into folder and proposed name, so "/home/u/a.txt" gives
  // "/home/u" and "a.txt". An open request uses an existing directory as the current folder and
  // preselects any other path as a file.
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
  // Ownership of pending passes to the signal connection, whose destroy notify deletes it.
  auto* pending = new FileDialogPending{std::move(done), auto_answer};
  g_signal_connect_data(dialog, "response", G_CALLBACK(&GtkBackend::on_file_response), pending,
                        &GtkBackend::free_file_pending, G_CONNECT_DEFAULT);
  show_dialog(dialog, auto_answer);
}

void GtkBackend::ask_dialog(const std::string& label, const AskRequest& request,
                            std::optional<DialogAutoAnswer> auto_answer, std::function<void(bool yes)> done) {
  // Any kind other than "warning" or "error" shows as information.
  const auto type = request.kind == "warning" ? GTK_MESSAGE_WARNING
                    : request.kind == "error" ? GTK_MESSAGE_ERROR
                                              : GTK_MESSAGE_INFO;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent_of(label), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", request.message.c_str());
  if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  // GTK_BUTTONS_NONE leaves only these two buttons, mapped to the NO and YES responses that
  // on_ask_response tests.
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), request.no_label.c_str(), GTK_RESPONSE_NO, request.yes_label.c_str(),
                         GTK_RESPONSE_YES, nullptr);
  auto* pending = new std::function<void(bool)>(std::move(done));
  g_signal_connect_data(dialog, "response", G_CALLBACK(&GtkBackend::on_ask_response), pending,
                        &GtkBackend::free_ask_pending, G_CONNECT_DEFAULT);
  show_dialog(dialog, auto_answer);
}

void GtkBackend::on_file_response(GtkDialog* d, gint response, gpointer data) {
  auto* p = static_cast<FileDialogPending*>(data);
  std::optional<std::vector<std::string>> result;
  // A scripted accept returns the scripted paths without asking the chooser, which may have
  // nothing selected.
  if (response == auto_accept_response && p->auto_answer) {
    result = p->auto_answer->paths;
  } else if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
    for (GSList* it = files; it; it = it->next) {
      paths.emplace_back(static_cast<char*>(it->data));
      g_free(it->data);
    }
    g_slist_free(files);
    // An accept that yields no filenames is reported like a cancel, with an empty result.
    if (!paths.empty()) result = std::move(paths);
  }
  // The callback is moved out first because destroying the dialog can release the handler's data,
  // after which p must not be read.
  auto done = std::move(p->done);
  gtk_widget_destroy(GTK_WIDGET(d));
  if (done) done(std::move(result));
}

void GtkBackend::free_file_pending(gpointer data, GClosure*) { delete static_cast<FileDialogPending*>(data); }

void GtkBackend::on_ask_response(GtkDialog* d, gint response, gpointer data) {
  // The callback is moved out before the destroy for the same reason as in on_file_response.
  auto done = std::move(*static_cast<std::function<void(bool)>*>(data));
  gtk_widget_destroy(GTK_WIDGET(d));
  // Every response other than Yes counts as no, including one from closing the window.
  if (done) done(response == GTK_RESPONSE_YES);
}

void GtkBackend::free_ask_pending(gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); }

GtkWindow* GtkBackend::parent_of(const std::string& label) const {
  auto it = windows_.find(label);
  // The result is null when the label is unknown or its window is gone, and the dialog then opens
  // without a parent.
  return it != windows_.end() && it->second->window ? GTK_WINDOW(it->second->window) : nullptr;
}

void GtkBackend::show_dialog(GtkWidget* dialog, const std::optional<DialogAutoAnswer>& auto_answer) {
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_widget_show_all(dialog);
  if (!auto_answer) return;
  // The test build answers the dialog once it is on screen.
  const gint response = auto_answer->accept ? (GTK_IS_MESSAGE_DIALOG(dialog) ? GTK_RESPONSE_YES : auto_accept_response)
                                            : (GTK_IS_MESSAGE_DIALOG(dialog) ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL);
  // The extra reference keeps the dialog object alive for the timer, and the destroy notify
  // releases it.
  auto* ref = g_object_ref(dialog);
  // The timer fires once after about 50 ms of main-loop time. The notify frees the pair and the
  // reference once the source is removed.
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

}  // namespace kestrolune::shell::gtk
