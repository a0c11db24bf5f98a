#pragma once
// The four HTTP commands, usable without the shell. Each throws FetchError with the text
// the page receives.
#include "kestrolune/http/http_state.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::http {

struct FetchArgs {
  std::string method;
  WebUrl url;
  HeaderList headers;
  std::optional<std::vector<std::uint8_t>> data;
  std::optional<std::uint32_t> connect_timeout_ms;
  std::optional<std::uint32_t> max_redirections;
};

struct FetchResponse {
  std::uint16_t status = 0;
  std::string status_text;
  HeaderList headers;
  std::string url;
};
// {"status", "statusText", "headers", "url"} in that order.
boost::json::value to_json(const FetchResponse& response);

// The URL reported for data: URL responses, which were not fetched from anywhere.
inline constexpr const char* kUnfetchedResponseUrl = "http://data-url.localhost/";

// "fetch": prepares a request for a page and answers its id; nothing goes on the wire. The
// request ends when that page is replaced (HttpState::page_replaced).
std::uint32_t fetch(HttpState& state, FetchArgs args, const PageRef& page = {});
// "fetch_send": sends the request and answers the final response's head.
boost::asio::awaitable<FetchResponse> fetch_send(HttpState& state, std::uint32_t rid);
// "fetch_read_body": the whole body of a response that "fetch_send" answered, or the rest of
// it when parts were read. Fails with a size text once the body passes 256 MiB, or once the
// bodies being read together would pass their budget.
boost::asio::awaitable<std::vector<std::uint8_t>> fetch_read_body(HttpState& state, std::uint32_t rid);
// "fetch_read_body_part": the next part of the body of a response that "fetch_send"
// answered, for a caller that takes the body as it comes: the bytes that arrived since the
// last part (at least one), or none once the body has ended, which forgets the response. The
// server is read only a part ahead of the caller. One part is read at a time: a second
// reader is refused at once.
boost::asio::awaitable<std::vector<std::uint8_t>> fetch_read_body_part(HttpState& state, std::uint32_t rid);
// "fetch_cancel_body": ends whatever a request id still holds and forgets it: the transfer of a
// response whose body is no longer wanted, or of a request that still waits for its turn or
// its head (its connection is closed). A command waiting on it fails with "Request canceled".
void fetch_cancel_body(HttpState& state, std::uint32_t rid);
// "fetch_cancel": a request not yet sent will fail with "Request canceled".
void fetch_cancel(HttpState& state, std::uint32_t rid);

}  // namespace kestrolune::http
