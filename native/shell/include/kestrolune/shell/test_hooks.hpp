#pragma once
// Hooks that exist only in the test build. A test puts one of these objects into the
// managed state; the shell then uses it instead of waiting for a person or the network.
#ifdef KESTROLUNE_TEST_BUILD
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::shell::test_hooks {

struct DialogAnswer {
  bool accept = true;              // Yes / Open / Save, or No / Cancel
  std::vector<std::string> paths;  // what a file dialog gives back when accepted
};

// Answers for the next dialogs, in order. The real dialog still opens and is answered.
class ScriptedDialogs {
 public:
  void push(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  std::optional<DialogAnswer> pop() {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return std::nullopt;
    auto a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }

 private:
  std::mutex mutex_;
  std::deque<DialogAnswer> answers_;
};

// Points the updater at a local endpoint. Without this object the test build's updater
// does not run at all, so that tests never reach for the network.
class UpdaterOverrides {
 public:
  std::string endpoint;                // empty: the configured one
  std::string public_key;              // empty: the configured key
  std::string ca_file;                 // an extra certificate authority to trust
  std::filesystem::path install_path;  // where the package goes instead of the executable

  void report(std::string outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
  }
  std::string outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
  }

 private:
  mutable std::mutex mutex_;
  std::string outcome_;
};

// Script that runs in every page after the shell's own document-start script, before any
// page script: the test build hands the page what a test set up (service replacements).
struct PageInitScript {
  std::string script;
};

}  // namespace kestrolune::shell::test_hooks
#endif
