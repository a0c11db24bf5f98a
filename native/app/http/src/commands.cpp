/*
 * Carries out the fetch commands over an HttpState. fetch checks the method and headers, then
 * either plans an HTTP request or answers a data: URL at once, and stores the pending request
 * under a new id tied to the calling page. fetch_send takes that pending request and runs it
 * through perform, which starts one transfer per hop and follows redirects up to a limit, then
 * stores the received response for the body reads. The body is read either whole by
 * fetch_read_body or part by part by fetch_read_body_part; the transfer's Reading choice keeps the
 * two apart, and PartReader lets only one part read run at a time. Ends and cancels go through the
 * shared RequestLife, so a response stored after a cancel is taken back.
 */
#include "kestrolune/http/commands.hpp"

#include "body_buffer.hpp"
#include "kestrolune/http/data_url.hpp"
#include "kestrolune/http/fetch_error.hpp"
#include "kestrolune/http/reason_phrase.hpp"
#include "kestrolune/http/utf8_check.hpp"
#include "redirects.hpp"
#include "request_life.hpp"
#include "transfer.hpp"
#include "transfer_loop.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/json.hpp>

#include <optional>
#include <utility>

namespace kestrolune::http {
namespace {

// Builds messages of the form "kind for url (URL): cause", the shape the URL-tied errors here
// share.
std::string for_url(const std::string& kind, const std::string& url, const std::string& cause) {
  return kind + " for url (" + url + "): " + cause;
}

FetchError body_error(const detail::Transfer& transfer, const std::string& url) {
  // A decoding failure differs from other transfer failures only in the kind; the cause text comes
  // from the transfer either way.
  const char* kind = transfer.decoding_failed() ? "error decoding response body" : "request or response body error";
  return FetchError(for_url(kind, url, transfer.error_text()));
}

// Groups repeated names at their first position, as a header map yields them.
HeaderList grouped(const HeaderList& headers) {
  HeaderList out;
  out.reserve(headers.size());
  std::vector<bool> taken(headers.size(), false);
  // For headers a:1, b:2, a:3 the pass at a emits a:1 and a:3, then the pass at b emits b:2,
  // giving a:1, a:3, b:2. Order within a name and the order of first appearances are both kept,
  // and taken stops a later match from being emitted twice.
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

FetchError canceled() { return FetchError("Request canceled"); }

// The transfer's body has ended: a read of it fails when it was canceled or the transfer failed.
void check_body_end(const detail::Transfer& transfer, const std::string& url) {
  // Abandonment is checked before failure, so a canceled transfer that also failed reports the
  // cancel rather than a body error.
  if (transfer.abandoned()) throw canceled();
  if (transfer.failed()) throw body_error(transfer, url);
}

FetchError part_reader_busy(std::uint32_t rid) {
  return FetchError("a part of the body of request " + std::to_string(rid) + " is already being read");
}

// The one reader of a transfer's parts, for as long as it lives.
class PartReader {
 public:
  // The constructor throws part_reader_busy when the claim fails, so the destructor runs, and
  // releases, only after a successful claim.
  PartReader(detail::Transfer& transfer, std::uint32_t rid) : transfer_(transfer) {
    if (!transfer_.claim_part_reader()) throw part_reader_busy(rid);
  }
  ~PartReader() { transfer_.release_part_reader(); }
  // Copies are deleted so that the claim is released exactly once.
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;

 private:
  detail::Transfer& transfer_;
};

boost::asio::awaitable<ReceivedResponse> perform(HttpState& state, HttpRequestPlan plan, detail::RequestLife& life) {
  const auto executor = co_await boost::asio::this_coro::executor;
  // Ten redirects are followed when the plan sets no limit; a limit of 0 returns the first
  // response, whether or not it is a redirect.
  const std::uint32_t limit = plan.max_redirections.value_or(10);
  std::uint32_t followed = 0;
  for (;;) {
    detail::HopRequest hop{plan.method,
                           plan.url.text,
                           plan.url.scheme + "://" + plan.url.host + ":" + std::to_string(plan.url.port),
                           plan.headers,
                           plan.body,
                           plan.connect_timeout_ms,
                           state.options().extra_ca_pem};
    auto transfer = std::make_shared<detail::Transfer>(std::move(hop), executor, state.body_budget());
    // When the life refuses the new transfer, the request is reported canceled before the transfer
    // is started.
    if (!life.attach(transfer)) throw canceled();
    state.transfers().start(transfer);
    co_await transfer->wait_head();
    // Checked after the head arrives because a cancel can end the wait; the head is then not used.
    if (life.canceled()) throw canceled();
    if (transfer->switched_protocols())
      throw FetchError(for_url("error upgrading connection", plan.url.text,
                               "the server switched to another protocol (101), which a fetch cannot follow"));
    // No head means the transfer failed before a response began, so its error text is reported as
    // a send error.
    if (!transfer->has_head())
      throw FetchError(for_url("error sending request", plan.url.text, transfer->error_text()));

    const auto location = detail::redirect_location(transfer->status(), transfer->headers());
    // A response with no redirect location, and any response when limit is 0, is returned with its
    // transfer still open for the body read; the ready body stays empty.
    if (!location || limit == 0)
      co_return ReceivedResponse{transfer->status(), transfer->headers(), plan.url.text, transfer, {}};
    // The redirect response's own body is not wanted, so its transfer is aborted before the next
    // hop.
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
    // With limit 2, two redirects are followed (followed goes 0 to 1, then 1 to 2), and a third
    // redirect finds followed == limit and fails.
    if (followed == limit) throw FetchError(for_url("error following redirect", next.text, "too many redirects"));
    ++followed;
    // apply_redirect updates the plan from the redirect status and the resolved URL for the next
    // pass of the loop.
    detail::apply_redirect(plan, transfer->status(), std::move(next));
  }
}

// The rest of a body whose first parts were taken: the parts that follow, joined.
// The caller is the transfer's part reader.
boost::asio::awaitable<std::vector<std::uint8_t>> rest_of_parts(HttpState& state,
                                                                std::shared_ptr<detail::Transfer> transfer,
                                                                const std::string& url) {
  // The rest is held against both the state's shared body budget and the per-body cap.
  detail::BodyBuffer rest(*state.body_budget(), detail::kMaxBodyBytes);
  for (;;) {
    auto part = co_await state.transfers().next_part(transfer);
    // An empty part marks the end of the body; whether the body ended well is then read from the
    // transfer.
    if (part.bytes.empty()) {
      check_body_end(*transfer, url);
      co_return rest.take();
    }
    const auto taken = rest.append(part.bytes.data(), part.bytes.size());
    if (taken == detail::BodyBuffer::Append::taken) continue;
    // Any refusal from the buffer aborts the transfer so it stops producing parts, and the
    // buffer's refusal text becomes the cause.
    state.transfers().abort(transfer);
    throw FetchError(for_url("request or response body error", url, rest.refusal_text(taken)));
  }
}

}  // namespace

// Only the head is serialised. Headers go into an array of [name, value] pairs so that repeated
// names and their order survive, which an object keyed by name would not keep.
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

std::uint32_t fetch(HttpState& state, FetchArgs args, const PageRef& page) {
  if (!is_valid_method(args.method)) throw FetchError("invalid HTTP method");
  const HeaderList collected = collect_headers(args.headers);

  PendingRequest pending;
  if (args.url.is_http()) {
    // has_body is read before args.data is moved out.
    const bool has_body = args.data.has_value();
    HttpRequestPlan plan;
    // The headers are computed before args.method is moved into the plan; swapping these lines
    // would pass a moved-from method.
    plan.headers = outgoing_headers(args.method, collected, has_body);
    plan.method = std::move(args.method);
    plan.url = std::move(args.url);
    // The body is shared and const so that every hop of a redirect chain reuses the same bytes.
    if (has_body) plan.body = std::make_shared<const std::vector<std::uint8_t>>(std::move(*args.data));
    plan.connect_timeout_ms = args.connect_timeout_ms;
    plan.max_redirections = args.max_redirections;
    pending = std::move(plan);
  } else if (args.url.scheme == "data") {
    // A data: URL needs no network. It becomes a ready 200 response with its decoded body and no
    // transfer, and the body reads recognise it by the null transfer.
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

  // The id is drawn before the page check, so an id is used up even when the page is gone and the
  // request is refused.
  const std::uint32_t rid = state.next_id();
  // A page that is already gone gets nothing; nobody is left to read the answer.
  if (!state.adopt_request(rid, page, std::move(pending))) throw canceled();
  return rid;
}

boost::asio::awaitable<FetchResponse> fetch_send(HttpState& state, std::uint32_t rid) {
  // Taking the request removes it, so a second fetch_send for the same id finds nothing and throws
  // invalid_request_id.
  auto pending = state.take_request(rid);
  if (!pending) throw invalid_request_id(rid);
  // Ended by a cancel, a page that is gone, or a failure: the id is gone unless a response
  // takes its place.
  auto life = state.life(rid);
  try {
    // A missing life means the request was already ended, by its page or by fetch_cancel_body.
    // CanceledRequest is the marker fetch_cancel leaves in place of the plan.
    if (!life || std::holds_alternative<CanceledRequest>(*pending)) throw canceled();

    ReceivedResponse response;
    if (auto* plan = std::get_if<HttpRequestPlan>(&*pending))
      response = co_await perform(state, std::move(*plan), *life);
    else response = std::get<ReceivedResponse>(std::move(*pending));

    FetchResponse head;
    head.status = response.status;
    head.url = response.url;
    // Headers are grouped first. The first value that is not valid UTF-8 fails the send, and any
    // open transfer is aborted so it does not keep running for a response nobody will read.
    head.headers = grouped(response.headers);
    for (const auto& header : head.headers) {
      if (auto error = utf8_error(header.second)) {
        if (response.transfer) state.transfers().abort(response.transfer);
        throw FetchError(*error);
      }
    }
    head.status_text = std::string(reason_phrase(head.status));
    state.insert_response(rid, std::move(response));
    // Ended meanwhile: whoever ended it may have looked for the response before it was stored.
    if (life->canceled()) {
      state.take_response(rid);
      throw canceled();
    }
    co_return head;
  } catch (...) {
    // forget erases the entry only while it still holds this life, so any other life stored under
    // the id is left alone.
    if (life) state.forget(rid, life);
    throw;
  }
}

boost::asio::awaitable<std::vector<std::uint8_t>> fetch_read_body(HttpState& state, std::uint32_t rid) {
  using Reading = detail::Transfer::Reading;
  // The response is taken out of the state for the whole read, so during the read nothing else
  // finds it under the id.
  auto response = state.take_response(rid);
  if (!response) throw invalid_request_id(rid);
  const auto life = state.life(rid);
  const auto transfer = response->transfer;
  std::optional<PartReader> reader;
  // A whole read is asked for. Getting parts back means part reads have already begun, so the
  // remaining parts are drained and joined instead.
  const bool after_parts = transfer && transfer->choose_reading(Reading::whole) == Reading::parts;
  if (after_parts) {
    try {
      // Claiming fails while a part read is in flight; the catch puts the response back so that
      // read can go on.
      reader.emplace(*transfer, rid);
    } catch (const FetchError&) {
      // The part being read keeps the response; a cancel meanwhile has ended it.
      state.insert_response(rid, std::move(*response));
      if (!state.life(rid)) state.take_response(rid);
      throw;
    }
  }
  try {
    std::vector<std::uint8_t> body;
    if (!transfer) {
      body = std::move(response->ready_body);
    } else if (after_parts) {
      body = co_await rest_of_parts(state, transfer, response->url);
    } else {
      // read_body has the transfer collect the whole body, and wait_done resumes once the transfer
      // is done; its outcome is then checked before the body is taken.
      state.transfers().read_body(transfer);
      co_await transfer->wait_done();
      check_body_end(*transfer, response->url);
      body = transfer->take_body();
    }
    // Reading the body ends the request, so the life is dropped on success as well as on failure.
    if (life) state.forget(rid, life);
    co_return body;
  } catch (...) {
    if (life) state.forget(rid, life);
    throw;
  }
}

boost::asio::awaitable<std::vector<std::uint8_t>> fetch_read_body_part(HttpState& state, std::uint32_t rid) {
  using Reading = detail::Transfer::Reading;
  std::shared_ptr<detail::Transfer> transfer;
  std::string url;
  std::vector<std::uint8_t> ready;
  // visit_response leaves the response stored, unlike take_response, so later part reads find it
  // under the same id. Only the transfer, the URL and any ready body are copied out.
  const bool found = state.visit_response(rid, [&](ReceivedResponse& response) {
    transfer = response.transfer;
    url = response.url;
    // A data: URL's body is its one part.
    if (!transfer) ready = std::exchange(response.ready_body, {});
  });
  if (!found) throw invalid_request_id(rid);
  const auto life = state.life(rid);
  const auto body_ended = [&] {
    state.take_response(rid);
    if (life) state.forget(rid, life);
  };
  if (!transfer) {
    // A data URL returns its whole body on the first call and an empty vector on the next, and
    // that empty read ends the request. With an empty body, the first call ends it.
    if (ready.empty()) body_ended();
    co_return ready;
  }
  // A whole read took the response after it was looked up here.
  if (transfer->choose_reading(Reading::parts) != Reading::parts)
    throw FetchError("the body of request " + std::to_string(rid) + " is being read whole");
  // The reader is held across the await, so a concurrent part read of the same transfer throws
  // part_reader_busy instead of competing for parts.
  const PartReader reader(*transfer, rid);
  auto part = co_await state.transfers().next_part(transfer);
  // A non-empty part is returned as is, and the request stays open for the next call.
  if (!part.bytes.empty()) co_return std::move(part.bytes);
  // The request is ended before the failure check, so it is removed even when check_body_end
  // throws.
  body_ended();
  check_body_end(*transfer, url);
  co_return std::vector<std::uint8_t>{};
}

void fetch_cancel_body(HttpState& state, std::uint32_t rid) {
  // Ends the request at any stage: its life is canceled, its pending request and stored response
  // are dropped, and their transfers are aborted. An unknown id throws.
  if (!state.end_request(rid)) throw invalid_request_id(rid);
}

void fetch_cancel(HttpState& state, std::uint32_t rid) {
  // Puts CanceledRequest in place of the pending request, so a later fetch_send reports the
  // cancel; an unknown id throws.
  if (!state.replace_request(rid, CanceledRequest{})) throw invalid_request_id(rid);
}

}  // namespace kestrolune::http
