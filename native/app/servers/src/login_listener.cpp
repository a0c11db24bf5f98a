/*
 * Runs the sign-in listener on a loopback port behind a cross-origin policy for the configured web
 * origin. GET / answers the start time in epoch seconds. POST /session pushes a JSON string body
 * into the stream's queue, whose first value becomes the stream's item. A port that cannot be
 * bound throws with the port in the message.
 */
#include "kestrolune/servers/sign_in_listeners.hpp"

#include "kestrolune/common/ascii.hpp"
#include "kestrolune/servers/cors.hpp"
#include "one_item_stream.hpp"

#include <boost/json.hpp>

#include <charconv>
#include <stdexcept>

namespace kestrolune::servers {

namespace {

namespace json = boost::json;

// Strips only spaces and tabs from both ends before lowercasing, so " Application/JSON " becomes
// "application/json".
std::string lower_trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return common::ascii_lower(s);
}

// application/json, or an application/...+json type, with any parameters.
bool is_json_content_type(std::optional<std::string_view> value) {
  if (!value) return false;
  // Only the part before the first ';' counts, so "application/json; charset=utf-8" passes, and
  // "application/vnd.x+json" passes by the suffix rule.
  auto essence = lower_trimmed(value->substr(0, value->find(';')));
  if (essence == "application/json") return true;
  return essence.starts_with("application/") && essence.ends_with("+json");
}

// Names the kind for the 422 message; both integer kinds read as "integer".
std::string_view kind_name(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: return "null";
    case json::kind::bool_: return "boolean";
    case json::kind::int64:
    case json::kind::uint64: return "integer";
    case json::kind::double_: return "floating point";
    case json::kind::array: return "sequence";
    case json::kind::object: return "map";
    case json::kind::string: return "string";
  }
  return "value";
}

HttpReply post_session(const HttpRequest& request, OneItemStream::Queue& sessions) {
  // Checked in this order: content type (415), JSON syntax (400), then a string body (422); only a
  // JSON string reaches the queue.
  if (!is_json_content_type(request.header("content-type")))
    return HttpReply::text(415, "Expected request with `Content-Type: application/json`");
  boost::system::error_code ec;
  json::value body = json::parse(request.body, ec);
  if (ec) return HttpReply::text(400, "Failed to parse the request body as JSON: " + ec.message());
  if (!body.is_string())
    return HttpReply::text(422, "Failed to deserialize the JSON body into the target type: invalid type: " +
                                    std::string(kind_name(body)) + ", expected a string");
  sessions.try_push(std::move(body));  // refused once the first session was taken: answered all the same
  return HttpReply::empty(200);
}

}  // namespace

std::string format_epoch_seconds(std::chrono::system_clock::time_point time) {
  // Splits nanoseconds into whole seconds and remainder before converting: 1'500'000'000 ns gives
  // 1 + 0.5, printed in shortest fixed form as "1.5".
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  const auto whole_seconds = since / 1'000'000'000;
  const double seconds = static_cast<double>(whole_seconds) + static_cast<double>(since % 1'000'000'000) / 1e9;
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  return std::string(buffer, end);
}

std::shared_ptr<ItemStream> start_login_listener(const asio::any_io_executor& executor,
                                                 const LoginListenOptions& options) {
  const std::string started = format_epoch_seconds(std::chrono::system_clock::now());
  // Unbounded: a handler never waits.
  auto stream = std::make_shared<OneItemStream>(executor, std::numeric_limits<std::size_t>::max());
  // Held weakly, so handlers do not keep the queue alive once the stream is gone.
  std::weak_ptr<OneItemStream::Queue> sessions = stream->queue();
  Routes routes;
  routes.on("GET", "/", [started](const HttpRequest&) { return HttpReply::text(200, started); });
  routes.on("POST", "/session", [sessions](const HttpRequest& request) {
    auto queue = sessions.lock();
    // With the queue gone the post is still answered 200, without reading its body.
    return queue ? post_session(request, *queue) : HttpReply::empty(200);
  });
  auto handler = with_cors(CorsPolicy{options.web_origin, true}, std::move(routes));
  try {
    stream->set_server(LocalHttpServer::start(executor, options.port, std::move(handler)));
  } catch (const std::exception& e) {
    // Rewrapped so the message names the loopback address and port that failed.
    throw std::runtime_error("Failed to bind 127.0.0.1:" + std::to_string(options.port) + ": " + e.what());
  }
  return stream;
}

}  // namespace kestrolune::servers
