#pragma once
// How a request changes when it follows a redirect.
#include "kestrolune/http/http_state.hpp"

#include <optional>
#include <string>

namespace kestrolune::http::detail {

// The Location of a response that asks to be followed, or nothing.
std::optional<std::string> redirect_location(std::uint16_t status, const HeaderList& headers);

// Moves the plan to the next URL: 303, and 301/302 after a POST, become a body-less GET;
// credentials stay behind when the redirect leaves the origin (scheme, host and port).
void apply_redirect(HttpRequestPlan& plan, std::uint16_t status, WebUrl next);

}  // namespace kestrolune::http::detail
