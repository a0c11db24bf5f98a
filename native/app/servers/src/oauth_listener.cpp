#include "kestrolune/common/base64.hpp"
#include "kestrolune/servers/cors.hpp"
#include "kestrolune/servers/sign_in_listeners.hpp"
#include "one_item_stream.hpp"

#include <boost/json.hpp>
#include <boost/url.hpp>

#include <stdexcept>

namespace kestrolune::servers {

namespace {

namespace json = boost::json;
using common::base64_decode;
using common::base64_encode;
namespace urls = boost::urls;

constexpr std::size_t callback_room = 4;

// The token of a callback's query (form-URL decoded), or the answer that refuses it.
std::variant<std::string, HttpReply> read_token(std::string_view query) {
  auto parsed = urls::parse_query(query);
  if (!parsed) return HttpReply::text(400, "Failed to deserialize query string: " + parsed.error().message());
  urls::encoding_opts opts;
  opts.space_as_plus = true;
  std::optional<std::string> token;
  for (auto param : *parsed) {
    if (param.key.decode(opts) != "token") continue;
    if (token) return HttpReply::text(400, "Failed to deserialize query string: duplicate field `token`");
    token = param.value.decode(opts);
  }
  if (!token) return HttpReply::text(400, "Failed to deserialize query string: missing field `token`");
  return std::move(*token);
}

HttpReply callback(const HttpRequest& request, OneItemStream::Queue* values) {
  auto token = read_token(request.query);
  if (auto* refusal = std::get_if<HttpReply>(&token)) return std::move(*refusal);
  auto bytes = base64_decode(std::get<std::string>(token));
  if (!bytes) return HttpReply::text(400, "Invalid token: not Base64");
  boost::system::error_code ec;
  json::value value = json::parse(*bytes, ec);
  if (ec) return HttpReply::text(400, "Invalid token: not JSON");
  if (values) values->try_push(std::move(value));  // refused once the first value was taken
  return HttpReply::text(200, "You can return to kestrolune!");
}

}  // namespace

std::string authorize_state(std::uint16_t port) {
  json::object state;
  state["env"] = "desktop";
  state["port"] = port;
  return base64_encode(json::serialize(state));
}

bool is_web_url(std::string_view url) {
  auto parsed = urls::parse_absolute_uri(url);
  if (!parsed) return false;
  const auto scheme = parsed->scheme_id();
  return (scheme == urls::scheme::http || scheme == urls::scheme::https) && !parsed->encoded_host().empty();
}

std::shared_ptr<ItemStream> start_oauth_authorize(const asio::any_io_executor& executor, const std::string& url,
                                                  const UrlOpener& open, const OAuthOptions& options) {
  auto stream = std::make_shared<OneItemStream>(executor, callback_room);
  std::weak_ptr<OneItemStream::Queue> values = stream->queue();
  Routes routes;
  routes.on("GET", "/", [values](const HttpRequest& request) { return callback(request, values.lock().get()); });
  // The callback route itself sends no cross-origin headers; only other paths do.
  routes.fallback(
      with_cors(CorsPolicy{options.web_origin, false}, [](const HttpRequest&) { return HttpReply::empty(404); }));
  try {
    stream->set_server(LocalHttpServer::start(executor, 0, std::move(routes)));
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Failed to bind 127.0.0.1:0: ") + e.what());
  }
  // The listener runs before the browser opens, so the callback cannot come too early.
  const std::string target = url + "?state=" + authorize_state(stream->server().port());
  // Only web addresses go to the system's default handler: anything else could start a
  // local program or open a file.
  if (!is_web_url(url) || !open || !open(target)) {
    stream->stop();
    throw std::runtime_error(std::string(open_failure_text));
  }
  return stream;
}

}  // namespace kestrolune::servers
