#pragma once
// A backend without a window system: records what the shell asks of it and runs posted
// tasks when the test drains them.
#include "backend.hpp"

#include <deque>
#include <mutex>

namespace kestrolune::shell::fakes {

class FakeBackend final : public Backend {
 public:
  struct Shared {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    std::vector<std::pair<std::string, std::string>> scripts;  // (label, script)
    std::map<std::string, SchemeHandler> schemes;
    std::string init_script;
    std::string start_url;
    WindowConfig window;
    WindowCallbacks callbacks;
    std::vector<std::string> opened;
    std::vector<std::string> closed;
    std::optional<WindowState> state;
    std::vector<FileDialogRequest> file_dialogs;
    std::vector<AskRequest> asks;
    // How the next dialogs answer: paths (or nothing for cancel) and yes/no.
    std::optional<std::vector<std::string>> file_answer;
    bool ask_answer = true;
    bool quit = false;
    // Evaluations are done when the test says so (finish_evaluation); by default as soon as
    // the posted tasks run, as a page that is never busy would be.
    bool hold_evaluations = false;
    std::deque<std::function<void()>> evaluations;

    // The oldest evaluation still held is done; false when none is held.
    bool finish_evaluation() {
      if (evaluations.empty()) return false;
      auto done = std::move(evaluations.front());
      evaluations.pop_front();
      if (done) done();
      return true;
    }

    // Runs the posted tasks, and those they post in turn, as the main loop would.
    void run_posted_tasks() {
      for (;;) {
        std::function<void()> task;
        {
          std::lock_guard lock(mutex);
          if (tasks.empty()) return;
          task = std::move(tasks.front());
          tasks.pop_front();
        }
        task();
      }
    }
  };

  explicit FakeBackend(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}

  void register_scheme(const std::string& scheme, SchemeHandler handler) override { s_->schemes[scheme] = handler; }
  void create_window(const WindowConfig& config, const std::string&, const std::string& start_url,
                     const std::string& init_script, WindowCallbacks callbacks) override {
    s_->window = config;
    s_->start_url = start_url;
    s_->init_script = init_script;
    s_->callbacks = std::move(callbacks);
  }
  void evaluate_script(const std::string& label, const std::string& script, std::function<void()> done) override {
    s_->scripts.emplace_back(label, script);
    if (s_->hold_evaluations) {
      s_->evaluations.push_back(std::move(done));
    } else if (done) {
      post_to_main(std::move(done));
    }
  }
  void close_window(const std::string& label) override { s_->closed.push_back(label); }
  void file_dialog(const std::string&, const FileDialogRequest& request, std::optional<DialogAutoAnswer>,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    s_->file_dialogs.push_back(request);
    done(s_->file_answer);
  }
  void ask_dialog(const std::string&, const AskRequest& request, std::optional<DialogAutoAnswer>,
                  std::function<void(bool)> done) override {
    s_->asks.push_back(request);
    done(s_->ask_answer);
  }
  std::optional<WindowState> window_state(const std::string&) const override { return s_->state; }
  void post_to_main(std::function<void()> task) override {
    std::lock_guard lock(s_->mutex);
    s_->tasks.push_back(std::move(task));
  }
  int run() override { return 0; }
  void quit(int) override { s_->quit = true; }
  bool open_default(const std::string& url) override {
    s_->opened.push_back(url);
    return true;
  }
  std::filesystem::path user_data_dir() const override { return std::filesystem::temp_directory_path(); }

 private:
  std::shared_ptr<Shared> s_;
};

}  // namespace kestrolune::shell::fakes
