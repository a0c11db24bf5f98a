#include "kestrolune/http/invoke_commands.hpp"

#include "kestrolune/http/commands.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <array>

namespace kestrolune::http {
namespace {

using shell::ArgumentError;
using shell::Invoke;

std::optional<std::uint32_t> optional_u32(const Invoke& invoke, const std::string& key) {
  const auto* value = invoke.args().if_contains(key);
  if (!value || value->is_null()) return std::nullopt;
  return invoke.arg<std::uint32_t>(key);
}

HeaderList header_pairs(const Invoke& invoke) {
  const auto list = invoke.arg<boost::json::array>("headers");
  HeaderList headers;
  headers.reserve(list.size());
  for (const auto& item : list) {
    const auto* pair = item.if_array();
    if (!pair || pair->size() != 2 || !(*pair)[0].is_string() || !(*pair)[1].is_string())
      throw ArgumentError(invoke.command(), "headers", "expected an array of [name, value] string pairs");
    headers.emplace_back(std::string((*pair)[0].get_string()), std::string((*pair)[1].get_string()));
  }
  return headers;
}

FetchArgs fetch_args(const Invoke& invoke) {
  FetchArgs args;
  args.method = invoke.arg<std::string>("method");
  try {
    args.url = parse_web_url(invoke.arg<std::string>("url"));
  } catch (const UrlError& e) {
    throw ArgumentError(invoke.command(), "url", e.what());
  }
  args.headers = header_pairs(invoke);
  const auto* data = invoke.args().if_contains("data");
  if (data && !data->is_null()) args.data = invoke.arg<std::vector<std::uint8_t>>("data");
  args.connect_timeout_ms = optional_u32(invoke, "connectTimeout");
  args.max_redirections = optional_u32(invoke, "maxRedirections");
  return args;
}

void reject(Invoke& invoke, const std::exception& e) { invoke.reject(boost::json::value(e.what())); }

boost::asio::awaitable<void> run_fetch(std::shared_ptr<HttpState> state, Invoke invoke, FetchArgs args) {
  try {
    invoke.resolve(fetch(*state, std::move(args)));
  } catch (const std::exception& e) {
    reject(invoke, e);
  }
  co_return;
}

boost::asio::awaitable<void> run_send(std::shared_ptr<HttpState> state, Invoke invoke, std::uint32_t rid) {
  try {
    invoke.resolve(to_json(co_await fetch_send(*state, rid)));
  } catch (const std::exception& e) {
    reject(invoke, e);
  }
}

boost::asio::awaitable<void> run_read_body(std::shared_ptr<HttpState> state, Invoke invoke, std::uint32_t rid) {
  try {
    invoke.resolve_bytes(co_await fetch_read_body(*state, rid));
  } catch (const std::exception& e) {
    reject(invoke, e);
  }
}

boost::asio::awaitable<void> run_cancel(std::shared_ptr<HttpState> state, Invoke invoke, std::uint32_t rid) {
  try {
    fetch_cancel(*state, rid);
    invoke.resolve(nullptr);
  } catch (const std::exception& e) {
    reject(invoke, e);
  }
  co_return;
}

}  // namespace

bool is_http_command(std::string_view name) {
  static constexpr std::array<std::string_view, 4> names = {"fetch", "fetch_send", "fetch_cancel", "fetch_read_body"};
  for (auto n : names)
    if (n == name) return true;
  return false;
}

void run_http_command(Invoke invoke) {
  try {
    const auto app = invoke.app();
    auto state = app.state<HttpState>();
    // Only before the setup hook has run; the page normally loads after it.
    if (!state) throw std::runtime_error("the HTTP commands are not ready yet");
    const std::string name = invoke.command();
    if (name == "fetch") {
      auto args = fetch_args(invoke);
      boost::asio::co_spawn(app.executor(), run_fetch(std::move(state), std::move(invoke), std::move(args)), boost::asio::detached);
      return;
    }
    const auto rid = invoke.arg<std::uint32_t>("rid");
    if (name == "fetch_send") {
      boost::asio::co_spawn(app.executor(), run_send(std::move(state), std::move(invoke), rid), boost::asio::detached);
    } else if (name == "fetch_read_body") {
      boost::asio::co_spawn(app.executor(), run_read_body(std::move(state), std::move(invoke), rid), boost::asio::detached);
    } else if (name == "fetch_cancel") {
      boost::asio::co_spawn(app.executor(), run_cancel(std::move(state), std::move(invoke), rid), boost::asio::detached);
    } else {
      throw std::runtime_error("command " + name + " not found");
    }
  } catch (const std::exception& e) {
    if (!invoke.answered()) reject(invoke, e);
  }
}

}  // namespace kestrolune::http
