#include "kestrolune/http/commands.hpp"

#include "kestrolune/http/data_url.hpp"
#include "kestrolune/http/fetch_error.hpp"
#include "kestrolune/http/reason_phrase.hpp"
#include "kestrolune/http/utf8_check.hpp"
#include "redirects.hpp"
#include "transfer.hpp"
#include "transfer_loop.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/json.hpp>

#include <utility>

namespace kestrolune::http {
namespace {

std::string for_url(const std::string& kind, const std::string& url, const std::string& cause) {
  return kind + " for url (" + url + "): " + cause;
}

FetchError body_error(const detail::Transfer& transfer, const std::string& url) {
  const char* kind = transfer.decoding_failed() ? "error decoding response body" : "request or response body error";
  return FetchError(for_url(kind, url, transfer.error_text()));
}

// Groups repeated names at their first position, as a header map yields them.
HeaderList grouped(const HeaderList& headers) {
  HeaderList out;
  out.reserve(headers.size());
  std::vector<bool> taken(headers.size(), false);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    if (taken[i]) continue;
    for (std::size_t j = i; j < headers.size(); ++j) {
      if (!taken[j] && headers[j].first == headers[i].first) {
        taken[j] = true;
        out.push_back(headers[j]);
      }
    }
  }
  return out;
}

boost::asio::awaitable<ReceivedResponse> perform(HttpState& state, HttpRequestPlan plan) {
  const auto executor = co_await boost::asio::this_coro::executor;
  const std::uint32_t limit = plan.max_redirections.value_or(10);
  std::uint32_t followed = 0;
  for (;;) {
    detail::HopRequest hop{plan.method, plan.url.text,           plan.headers,
                           plan.body,   plan.connect_timeout_ms, state.options().extra_ca_pem};
    auto transfer = std::make_shared<detail::Transfer>(std::move(hop), executor);
    state.transfers().start(transfer);
    co_await transfer->wait_head();
    if (transfer->switched_protocols())
      throw FetchError(for_url("error upgrading connection", plan.url.text,
                               "the server switched to another protocol (101), which a fetch cannot follow"));
    if (!transfer->has_head())
      throw FetchError(for_url("error sending request", plan.url.text, transfer->error_text()));

    const auto location = detail::redirect_location(transfer->status(), transfer->headers());
    if (!location || limit == 0)
      co_return ReceivedResponse{transfer->status(), transfer->headers(), plan.url.text, transfer, {}};
    state.transfers().abort(transfer);

    WebUrl next;
    try {
      next = resolve_web_url(plan.url, *location);
    } catch (const UrlError& e) {
      throw FetchError(
          for_url("error following redirect", plan.url.text, std::string("invalid location: ") + e.what()));
    }
    if (!next.is_http())
      throw FetchError(for_url("error following redirect", next.text, "redirect to a scheme other than http or https"));
    if (followed == limit) throw FetchError(for_url("error following redirect", next.text, "too many redirects"));
    ++followed;
    detail::apply_redirect(plan, transfer->status(), std::move(next));
  }
}

}  // namespace

boost::json::value to_json(const FetchResponse& response) {
  boost::json::array headers;
  for (const auto& [name, value] : response.headers)
    headers.push_back(boost::json::array{boost::json::string(name), boost::json::string(value)});
  boost::json::object out;
  out["status"] = response.status;
  out["statusText"] = response.status_text;
  out["headers"] = std::move(headers);
  out["url"] = response.url;
  return out;
}

std::uint32_t fetch(HttpState& state, FetchArgs args) {
  if (!is_valid_method(args.method)) throw FetchError("invalid HTTP method");
  const HeaderList collected = collect_headers(args.headers);

  PendingRequest pending;
  if (args.url.is_http()) {
    const bool has_body = args.data.has_value();
    HttpRequestPlan plan;
    plan.headers = outgoing_headers(args.method, collected, has_body);
    plan.method = std::move(args.method);
    plan.url = std::move(args.url);
    if (has_body) plan.body = std::make_shared<const std::vector<std::uint8_t>>(std::move(*args.data));
    plan.connect_timeout_ms = args.connect_timeout_ms;
    plan.max_redirections = args.max_redirections;
    pending = std::move(plan);
  } else if (args.url.scheme == "data") {
    DataUrlContent content = process_data_url(args.url.text);
    ReceivedResponse ready;
    ready.status = 200;
    ready.headers.emplace_back("content-type", std::move(content.mime_type));
    ready.url = kUnfetchedResponseUrl;
    ready.ready_body = std::move(content.body);
    pending = std::move(ready);
  } else {
    throw FetchError("scheme " + args.url.scheme + " not supported");
  }

  const std::uint32_t rid = state.next_id();
  state.insert_request(rid, std::move(pending));
  return rid;
}

boost::asio::awaitable<FetchResponse> fetch_send(HttpState& state, std::uint32_t rid) {
  auto pending = state.take_request(rid);
  if (!pending) throw invalid_request_id(rid);
  if (std::holds_alternative<CanceledRequest>(*pending)) throw FetchError("Request canceled");

  ReceivedResponse response;
  if (auto* plan = std::get_if<HttpRequestPlan>(&*pending)) response = co_await perform(state, std::move(*plan));
  else response = std::get<ReceivedResponse>(std::move(*pending));

  FetchResponse head;
  head.status = response.status;
  head.url = response.url;
  head.headers = grouped(response.headers);
  for (const auto& header : head.headers) {
    if (auto error = utf8_error(header.second)) {
      if (response.transfer) state.transfers().abort(response.transfer);
      throw FetchError(*error);
    }
  }
  head.status_text = std::string(reason_phrase(head.status));
  state.insert_response(rid, std::move(response));
  co_return head;
}

boost::asio::awaitable<std::vector<std::uint8_t>> fetch_read_body(HttpState& state, std::uint32_t rid) {
  auto response = state.take_response(rid);
  if (!response) throw invalid_request_id(rid);
  if (!response->transfer) co_return std::move(response->ready_body);
  state.transfers().read_body(response->transfer);
  co_await response->transfer->wait_done();
  if (response->transfer->failed()) throw body_error(*response->transfer, response->url);
  co_return response->transfer->take_body();
}

boost::asio::awaitable<std::vector<std::uint8_t>> fetch_read_body_part(HttpState& state, std::uint32_t rid) {
  std::shared_ptr<detail::Transfer> transfer;
  std::string url;
  std::vector<std::uint8_t> ready;
  const bool found = state.visit_response(rid, [&](ReceivedResponse& response) {
    transfer = response.transfer;
    url = response.url;
    // A data: URL's body is its one part.
    if (!transfer) ready = std::exchange(response.ready_body, {});
  });
  if (!found) throw invalid_request_id(rid);
  if (!transfer) {
    if (ready.empty()) state.take_response(rid);
    co_return ready;
  }
  auto part = co_await state.transfers().next_part(transfer);
  if (!part.bytes.empty()) co_return std::move(part.bytes);
  state.take_response(rid);
  if (transfer->failed()) throw body_error(*transfer, url);
  co_return std::vector<std::uint8_t>{};
}

void fetch_cancel_body(HttpState& state, std::uint32_t rid) {
  auto response = state.take_response(rid);
  if (!response) throw invalid_request_id(rid);
  if (response->transfer) state.transfers().abort(response->transfer);
}

void fetch_cancel(HttpState& state, std::uint32_t rid) {
  if (!state.replace_request(rid, CanceledRequest{})) throw invalid_request_id(rid);
}

}  // namespace kestrolune::http
