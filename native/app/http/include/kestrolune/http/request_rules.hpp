#pragma once
// What "fetch" checks and adds before a request goes out; no I/O.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrolune::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// An HTTP token: standard methods by their upper-case names, any other token unchanged.
bool is_valid_method(std::string_view method);

// The page's headers as a map keyed by the exact name: a repeated name keeps its first
// position and its last value.
HeaderList collect_headers(const HeaderList& given);

// The headers sent for an http(s) request: names checked and lower-cased, values checked,
// "host" and "content-length" dropped, then "content-length: 0" for a body-less POST or
// PUT, "accept-encoding: identity" alongside "range", and "user-agent: kalio" unless the
// page gave one. Throws FetchError ("invalid HTTP header name", "failed to parse header value").
HeaderList outgoing_headers(std::string_view method, const HeaderList& collected, bool has_body);

}  // namespace kestrolune::http
