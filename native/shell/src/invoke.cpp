/*
 * An Invoke carries one page call together with its responder. Resolve, reject, a move-assignment
 * over it and its destruction all go through answer(), which takes the responder out first, so
 * each call is answered at most once. An unanswered call is rejected when it is dropped.
 */
#include "kestrolune/shell/invoke.hpp"

#include <utility>

namespace kestrolune::shell {

ArgumentError::ArgumentError(const std::string& command, const std::string& key, const std::string& reason)
    : std::runtime_error("command " + command + " refused argument " + key + ": " + reason), key_(key) {}

Invoke::Invoke(std::string command, boost::json::object args, std::string window_label, InvokeResponder responder,
               std::optional<AppHandle> app)
    : command_(std::move(command)),
      args_(std::move(args)),
      window_label_(std::move(window_label)),
      responder_(std::move(responder)),
      app_(std::move(app)) {}

const AppHandle& Invoke::app() const {
  if (!app_) throw std::logic_error("command " + command_ + " has no application");
  return *app_;
}

// Exchanging the responder leaves the moved-from Invoke without one, so its destructor does not
// reject the call that this object now owns.
Invoke::Invoke(Invoke&& other) noexcept
    : command_(std::move(other.command_)),
      args_(std::move(other.args_)),
      window_label_(std::move(other.window_label_)),
      responder_(std::exchange(other.responder_, nullptr)),
      app_(std::move(other.app_)) {}

Invoke& Invoke::operator=(Invoke&& other) noexcept {
  if (this != &other) {
    // The call this object held is answered as dropped before it is overwritten, so the page's
    // promise for it does not stay pending.
    if (responder_) answer({false, boost::json::value("command " + command_ + " was dropped"), nullptr});
    command_ = std::move(other.command_);
    args_ = std::move(other.args_);
    window_label_ = std::move(other.window_label_);
    responder_ = std::exchange(other.responder_, nullptr);
    app_ = std::move(other.app_);
  }
  return *this;
}

Invoke::~Invoke() {
  // A call nobody answered must not leave the page's promise pending forever.
  if (responder_) {
    try {
      answer({false, boost::json::value("command " + command_ + " ended without an answer"), nullptr});
    } catch (...) {
    }
  }
}

void Invoke::resolve(boost::json::value result) { answer({true, std::move(result), nullptr}); }

void Invoke::resolve_bytes(std::vector<std::uint8_t> bytes) {
  answer({true, nullptr, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))});
}

void Invoke::reject(boost::json::value error) { answer({false, std::move(error), nullptr}); }

void Invoke::answer(InvokeAnswer a) {
  // Clearing the responder before calling it means a later resolve, reject or the destructor finds
  // none and sends nothing, even if the responder throws.
  auto responder = std::exchange(responder_, nullptr);
  if (responder) responder(std::move(a));
}

void run_command(Invoke& invoke, const std::function<void(Invoke&)>& body) {
  try {
    body(invoke);
  } catch (...) {
    // Catches everything, so no exception leaves a command body. A call the body already answered
    // is left as it is.
    reject_with_current_exception(invoke);
  }
}

// Must run inside a catch handler, because the bare throw rethrows the exception being handled. An
// std::exception's message becomes the rejection, and anything else is rejected with a generic
// text.
void reject_with_current_exception(Invoke& invoke) noexcept {
  if (invoke.answered()) return;
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      invoke.reject(boost::json::value(e.what()));
    } catch (...) {
      invoke.reject(boost::json::value("command " + invoke.command() + " failed"));
    }
  } catch (...) {
    // Out of memory while wording the rejection: the Invoke's destructor still rejects.
  }
}

}  // namespace kestrolune::shell
