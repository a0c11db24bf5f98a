#pragma once
// Drives a BridgeCore on a single-threaded io_context and records its replies.
#include "kestrolune/rpc/bridge_core.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/json.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestrolune::rpc::testing {

class BridgeHarness {
 public:
  explicit BridgeHarness(Router router)
      : core_(BridgeCore::create(
            std::make_shared<const Router>(std::move(router)), [](const std::string&) { return ContextPtr{}; },
            io_.get_executor(),
            [this](const std::string& window, const boost::json::value& reply) {
              std::lock_guard lock(mutex_);
              replies_.emplace_back(window, boost::json::serialize(reply));
            })) {
    core_->page_loaded("main");
  }

  BridgeCore& core() { return *core_; }

  // Sends one payload from a window and answers the replies (as JSON text) it led to.
  std::vector<std::string> send(std::string_view payload, const std::string& window = "main") {
    core_->handle_message(window, payload);
    return settle();
  }
  // Runs what is queued and answers the replies sent meanwhile.
  std::vector<std::string> settle() {
    pump();
    return take();
  }
  void pump() {
    io_.restart();
    io_.run();
  }
  // Runs timers for a while (for procedures that tick).
  std::vector<std::string> run_for(std::chrono::milliseconds duration) {
    io_.restart();
    io_.run_for(duration);
    return take();
  }
  std::vector<std::pair<std::string, std::string>> take_with_windows() {
    std::lock_guard lock(mutex_);
    return std::exchange(replies_, {});
  }

 private:
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (auto& [window, text] : take_with_windows()) out.push_back(std::move(text));
    return out;
  }

  boost::asio::io_context io_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> replies_;
  std::shared_ptr<BridgeCore> core_;
};

}  // namespace kestrolune::rpc::testing
