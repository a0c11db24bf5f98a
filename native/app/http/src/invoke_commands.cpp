/*
 * Turns shell invocations into the HTTP commands. run_http_command reads the arguments from the
 * invocation's JSON, picks the command by name, and spawns it as a coroutine on the app's executor
 * inside the caller's run span. fetch reads its arguments and the current page before spawning.
 * The other commands take a rid and resolve with JSON, bytes or null. An exception thrown while
 * setting up a command rejects the invocation here.
 */
#include "kestrolune/http/invoke_commands.hpp"

#include "kestrolune/http/commands.hpp"
#include "kestrolune/shell/command_coroutine.hpp"

#include <array>

namespace kestrolune::http {
namespace {

using shell::ArgumentError;
using shell::Invoke;

std::optional<std::uint32_t> optional_u32(const Invoke& invoke, const std::string& key) {
  const auto* value = invoke.args().if_contains(key);
  // A missing key and an explicit null both mean unset; any other value goes through arg's
  // conversion to uint32.
  if (!value || value->is_null()) return std::nullopt;
  return invoke.arg<std::uint32_t>(key);
}

HeaderList header_pairs(const Invoke& invoke) {
  const auto list = invoke.arg<boost::json::array>("headers");
  HeaderList headers;
  headers.reserve(list.size());
  for (const auto& item : list) {
    const auto* pair = item.if_array();
    // Each item must be exactly a pair of strings, and a single bad item rejects the whole headers
    // argument.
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
    // URL parse errors become argument errors on "url" that carry the parser's message.
    args.url = parse_web_url(invoke.arg<std::string>("url"));
  } catch (const UrlError& e) {
    throw ArgumentError(invoke.command(), "url", e.what());
  }
  args.headers = header_pairs(invoke);
  const auto* data = invoke.args().if_contains("data");
  // A null data means a request without a body, not an empty body.
  if (data && !data->is_null()) args.data = invoke.arg<std::vector<std::uint8_t>>("data");
  args.connect_timeout_ms = optional_u32(invoke, "connectTimeout");
  args.max_redirections = optional_u32(invoke, "maxRedirections");
  return args;
}

// Starts the command on the runtime, inside its run span for as long as it runs.
template <class Body>
void spawn_in_span(const shell::AppHandle& app, Invoke invoke, RunSpan run_span, Body body) {
  shell::spawn_command(
      app.executor(), std::move(invoke),
      [run_span = std::move(run_span), body = std::move(body)](Invoke& call) mutable -> boost::asio::awaitable<void> {
        // The span is made inside the coroutine, so it stays open across the command's awaits and
        // closes when the command finishes; an empty run_span gives a default span.
        const tracing::Span span = run_span ? run_span() : tracing::Span();
        co_await body(call);
      });
}

}  // namespace

bool is_http_command(std::string_view name) {
  // This list must match the names that run_http_command dispatches on; a name listed here but not
  // handled falls to the not-found error.
  static constexpr std::array<std::string_view, 6> names = {
      "fetch", "fetch_send", "fetch_cancel", "fetch_read_body", "fetch_read_body_part", "fetch_cancel_body"};
  for (auto n : names)
    if (n == name) return true;
  return false;
}

void run_http_command(Invoke invoke, RunSpan run_span) {
  using boost::asio::awaitable;
  try {
    const auto app = invoke.app();
    auto state = app.state<HttpState>();
    // Only before the setup hook has run; the page normally loads after it.
    if (!state) throw std::runtime_error("the HTTP commands are not ready yet");
    const std::string name = invoke.command();
    if (name == "fetch") {
      auto args = fetch_args(invoke);
      // Taken here, in the order of the window's page loads: a call of a page that is replaced
      // before the command runs belongs to that page, not to the next one.
      auto page = state->current_page(invoke.window_label());
      spawn_in_span(app, std::move(invoke), std::move(run_span),
                    [state, args = std::move(args), page = std::move(page)](Invoke& call) mutable -> awaitable<void> {
                      // fetch has no awaits, so the new id is resolved in one step.
                      call.resolve(fetch(*state, std::move(args), page));
                      co_return;
                    });
      return;
    }
    // Every command other than fetch needs a rid; a missing or bad rid throws here and rejects the
    // invocation before anything is spawned.
    const auto rid = invoke.arg<std::uint32_t>("rid");
    if (name == "fetch_send") {
      spawn_in_span(app, std::move(invoke), std::move(run_span), [state, rid](Invoke& call) -> awaitable<void> {
        call.resolve(to_json(co_await fetch_send(*state, rid)));
      });
    } else if (name == "fetch_read_body") {
      spawn_in_span(app, std::move(invoke), std::move(run_span), [state, rid](Invoke& call) -> awaitable<void> {
        call.resolve_bytes(co_await fetch_read_body(*state, rid));
      });
    } else if (name == "fetch_read_body_part") {
      spawn_in_span(app, std::move(invoke), std::move(run_span), [state, rid](Invoke& call) -> awaitable<void> {
        call.resolve_bytes(co_await fetch_read_body_part(*state, rid));
      });
    } else if (name == "fetch_cancel_body") {
      spawn_in_span(app, std::move(invoke), std::move(run_span), [state, rid](Invoke& call) -> awaitable<void> {
        fetch_cancel_body(*state, rid);
        call.resolve(nullptr);
        co_return;
      });
    } else if (name == "fetch_cancel") {
      spawn_in_span(app, std::move(invoke), std::move(run_span), [state, rid](Invoke& call) -> awaitable<void> {
        fetch_cancel(*state, rid);
        call.resolve(nullptr);
        co_return;
      });
    } else {
      throw std::runtime_error("command " + name + " not found");
    }
  } catch (...) {
    // Catching everything means each failure, whether from arguments, an unready state or an
    // unknown name, reaches the caller as a rejection.
    shell::reject_with_current_exception(invoke);
  }
}

}  // namespace kestrolune::http
