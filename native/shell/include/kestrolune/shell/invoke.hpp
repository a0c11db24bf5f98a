#pragma once
// One call from the page to the host. It is answered exactly once, from any thread;
// an Invoke destroyed without an answer rejects the page's promise.
#include "kestrolune/shell/app_handle.hpp"

#include <boost/json.hpp>
#include <boost/system/system_error.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrolune::shell {

// Thrown by Invoke::arg when an argument is missing or has the wrong type. The shell
// turns it into a rejection naming the key, the command and the reason, before the
// command runs.
class ArgumentError : public std::runtime_error {
 public:
  ArgumentError(const std::string& command, const std::string& key, const std::string& reason);
  const std::string& key() const noexcept { return key_; }

 private:
  std::string key_;
};

// What the transport does with the answer: ok=true resolves, ok=false rejects.
// Bytes travel outside JSON (the page receives a Uint8Array).
struct InvokeAnswer {
  bool ok = true;
  boost::json::value value;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // set for byte results
};
using InvokeResponder = std::function<void(InvokeAnswer)>;

class Invoke {
 public:
  Invoke(std::string command, boost::json::object args, std::string window_label, InvokeResponder responder,
         std::optional<AppHandle> app = std::nullopt);
  Invoke(Invoke&&) noexcept;
  Invoke& operator=(Invoke&&) noexcept;
  Invoke(const Invoke&) = delete;
  Invoke& operator=(const Invoke&) = delete;
  ~Invoke();

  const std::string& command() const noexcept { return command_; }
  const std::string& window_label() const noexcept { return window_label_; }
  const boost::json::object& args() const noexcept { return args_; }
  // The application the call reached (its state, runtime and events). Throws when the
  // Invoke was made outside a running application.
  const AppHandle& app() const;

  // Reads one argument by key with boost::json::value_to; throws ArgumentError.
  template <class T>
  T arg(const std::string& key) const {
    auto* v = args_.if_contains(key);
    if (!v) throw ArgumentError(command_, key, "missing required key " + key);
    try {
      return boost::json::value_to<T>(*v);
    } catch (const boost::system::system_error& e) {
      throw ArgumentError(command_, key, e.code().message());
    } catch (const std::exception& e) {
      throw ArgumentError(command_, key, e.what());
    }
  }
  // Like arg, but a missing key or null gives the default.
  template <class T>
  T arg_or(const std::string& key, T fallback) const {
    auto* v = args_.if_contains(key);
    if (!v || v->is_null()) return fallback;
    return arg<T>(key);
  }

  void resolve(boost::json::value result);
  void resolve_bytes(std::vector<std::uint8_t> bytes);
  void reject(boost::json::value error);
  bool answered() const noexcept { return !responder_; }

 private:
  void answer(InvokeAnswer a);

  std::string command_;
  boost::json::object args_;
  std::string window_label_;
  InvokeResponder responder_;
  std::optional<AppHandle> app_;
};

// Runs a command body; whatever it throws becomes the rejection (an ArgumentError with
// its text naming key, command and reason; any other exception with its what()).
void run_command(Invoke& invoke, const std::function<void(Invoke&)>& body);

// Inside a catch block: rejects the Invoke, unless already answered, with the exception
// being handled, worded as run_command words it.
void reject_with_current_exception(Invoke& invoke) noexcept;

}  // namespace kestrolune::shell
