#pragma once
// The two short-lived sign-in listeners on 127.0.0.1: "loginListen", the hand-off from the
// application's own web service, and "oauth.authorize", an OAuth loopback callback.
// Each delivers one item and then shuts its listener down.
#include "kestrolune/servers/item_stream.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrolune::servers {

inline constexpr std::uint16_t login_listen_port = 25000;
inline constexpr std::string_view open_failure_text = "Failed to open twitch URL!";

// The web service's origin, fixed at build time; the only origin the listeners allow.
std::string_view web_service_origin();

struct LoginListenOptions {
  std::uint16_t port = login_listen_port;
  std::string web_origin{web_service_origin()};
};

// GET "/" answers the start time; POST "/session" with a JSON string hands it over as the
// item. Throws std::runtime_error when the port cannot be bound.
std::shared_ptr<ItemStream> start_login_listener(const boost::asio::any_io_executor& executor,
                                                 const LoginListenOptions& options = {});

// Seconds since the Unix epoch as the shortest decimal text that reads back as the same
// double, without exponent.
std::string format_epoch_seconds(std::chrono::system_clock::time_point time);

using UrlOpener = std::function<bool(const std::string& url)>;

struct OAuthOptions {
  std::string web_origin{web_service_origin()};
};

// Binds a port that the system chooses, opens url + "?state=" + authorize_state(port)
// with open, and delivers the JSON value of the first callback's token. Only http and
// https URLs are opened. Throws std::runtime_error when the port cannot be bound, and
// with open_failure_text (after shutting the listener down) when the URL is refused or
// cannot be opened.
std::shared_ptr<ItemStream> start_oauth_authorize(const boost::asio::any_io_executor& executor, const std::string& url,
                                                  const UrlOpener& open, const OAuthOptions& options = {});

// Base64 of {"env":"desktop","port":port}.
std::string authorize_state(std::uint16_t port);

// True for an absolute http or https URL with a host.
bool is_web_url(std::string_view url);

}  // namespace kestrolune::servers
