// Remembers the paths that the user's dialog choices granted, across starts. The page's
// file scope is already every path, so the list is kept, not enforced. File:
// ".persisted-scope" in the app data directory, a JSON array of paths.
#include "../atomic_file.hpp"
#include "../core/plugin_services.hpp"
#include "kestrolune/shell/builtin_plugins.hpp"

#include <mutex>
#include <set>
#include <stdexcept>

namespace kestrolune::shell {
namespace json = boost::json;
namespace {

class PersistedScopePlugin final : public Plugin {
 public:
  std::string name() const override { return "persisted-scope"; }

  void setup(const AppHandle& app) override {
    file_ = app.app_data_dir() / ".persisted-scope";
    try {
      // Held in a local: a range-for over a member of the parsed temporary would walk freed memory.
      const json::value stored = json::parse(read_file(file_));
      for (const auto& v : stored.as_array())
        if (v.is_string()) granted_.insert(std::string(v.as_string()));
    } catch (...) {
    }
    auto scope = app.state<FileScope>();
    if (!scope) throw std::runtime_error("the shell offers no file scope");
    scope->add_listener([this](const std::vector<std::string>& paths) { grant(paths); });
  }

 private:
  void grant(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    const auto before = granted_.size();
    granted_.insert(paths.begin(), paths.end());
    if (granted_.size() == before) return;
    json::array list;
    for (const auto& p : granted_) list.emplace_back(p);
    try {
      write_file_atomically(file_, json::serialize(list));
    } catch (...) {
    }
  }

  std::mutex mutex_;
  std::filesystem::path file_;
  std::set<std::string> granted_;
};

}  // namespace

std::unique_ptr<Plugin> persisted_scope_plugin() { return std::make_unique<PersistedScopePlugin>(); }

}  // namespace kestrolune::shell
