#pragma once
// An application on the fake backend whose page runs scripts only when the test says so
// (finish_evaluation), with one listener for "ping" already in place and nothing sent yet.
#include "app_core.hpp"
#include "fake_backend.hpp"

#include <memory>
#include <string>
#include <utility>

namespace kestrolune::shell::testing {

struct BusyPage {
  BusyPage(ShellConfig config, std::unique_ptr<Plugin> plugin)
      : shared(std::make_shared<fakes::FakeBackend::Shared>()),
        core(std::make_shared<AppCore>(std::make_unique<fakes::FakeBackend>(shared), std::move(config))) {
    core->add_plugin(std::move(plugin));
    core->start(nullptr);
    shared->hold_evaluations = true;
    listen();
    shared->finish_evaluation();
    shared->scripts.clear();
  }

  // A call as the page sends it, answered under callback 11 (error 12).
  void call(const std::string& cmd, boost::json::object payload) const {
    boost::json::object message{{"cmd", cmd}, {"callback", 11}, {"error", 12}, {"payload", std::move(payload)}};
    core->on_page_message("main", boost::json::serialize(message));
  }
  // The page listens for "ping" with handler 7.
  void listen() const {
    call("kalio", {{"__kalioModule", "Event"}, {"message", {{"cmd", "listen"}, {"event", "ping"}, {"handler", 7}}}});
  }

  std::shared_ptr<fakes::FakeBackend::Shared> shared;
  std::shared_ptr<AppCore> core;
};

}  // namespace kestrolune::shell::testing
