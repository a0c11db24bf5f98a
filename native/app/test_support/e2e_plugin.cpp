#include "e2e_plugin.hpp"

#include "kestrolune/shell/test_hooks.hpp"
#include "test_endpoints.hpp"

#include <cstdlib>
#include <optional>

namespace kestrolune::app {
namespace {

namespace json = boost::json;

class E2ePlugin final : public shell::Plugin {
 public:
  std::string name() const override { return "e2e"; }

  void setup(const shell::AppHandle& app) override {
    app_.emplace(app);
    dialogs_ = std::make_shared<shell::test_hooks::ScriptedDialogs>();
    app.manage(dialogs_);
    // Service URLs that a test replaced by local stand-ins reach the page before its scripts.
    if (auto script = test_endpoints_script())
      app.manage(std::make_shared<shell::test_hooks::PageInitScript>(shell::test_hooks::PageInitScript{*script}));
    // The updater runs in the test build only when a test points it somewhere.
    if (const char* endpoint = std::getenv("KESTROLUNE_TEST_UPDATE_ENDPOINT")) {
      updater_ = std::make_shared<shell::test_hooks::UpdaterOverrides>();
      updater_->endpoint = endpoint;
      if (const char* v = std::getenv("KESTROLUNE_TEST_UPDATE_PUBKEY")) updater_->public_key = v;
      if (const char* v = std::getenv("KESTROLUNE_TEST_CA_FILE")) updater_->ca_file = v;
      if (const char* v = std::getenv("KESTROLUNE_TEST_INSTALL_PATH")) updater_->install_path = v;
      app.manage(updater_);
      if (const char* v = std::getenv("KESTROLUNE_TEST_UPDATE_ANSWER")) dialogs_->push({std::string(v) == "yes", {}});
    }
    // Whatever the page emits on "e2e:to-host" comes back on "e2e:from-host": only a host
    // listener can have sent it.
    app.listen("e2e:to-host", [app](const shell::PageEvent& event) {
      app.emit_all("e2e:from-host", json::object{{"heard", event.payload}, {"window", event.window_label}});
    });
  }

  bool handle_command(const std::string& command, shell::Invoke& invoke) override {
    if (command == "echo") {
      invoke.resolve(json::value(invoke.arg<std::string>("value")));
    } else if (command == "bytes") {
      const auto count = invoke.arg<std::uint32_t>("count");
      std::vector<std::uint8_t> bytes(count);
      for (std::uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
      invoke.resolve_bytes(std::move(bytes));
    } else if (command == "answer_dialog") {
      // The next dialog opens for real and is answered with this.
      dialogs_->push({invoke.arg<bool>("accept"), invoke.arg_or<std::vector<std::string>>("paths", {})});
      invoke.resolve(nullptr);
    } else if (command == "updater_outcome") {
      invoke.resolve(json::value(updater_ ? updater_->outcome() : std::string()));
    } else if (command == "emit") {
      app_->emit_all(invoke.arg<std::string>("event"),
                     invoke.args().contains("payload") ? invoke.args().at("payload") : json::value());
      invoke.resolve(nullptr);
    } else {
      return false;
    }
    return true;
  }

 private:
  std::optional<shell::AppHandle> app_;
  std::shared_ptr<shell::test_hooks::ScriptedDialogs> dialogs_;
  std::shared_ptr<shell::test_hooks::UpdaterOverrides> updater_;
};

}  // namespace

std::unique_ptr<shell::Plugin> make_e2e_plugin() { return std::make_unique<E2ePlugin>(); }

}  // namespace kestrolune::app
