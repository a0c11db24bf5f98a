/*
 * Reads the page's messages into RpcRequest records and builds the three reply shapes. A message
 * is a JSON value, possibly a string holding JSON text, that is either one request object or an
 * array of them; any unreadable request rejects the whole message. Every reply is a JSON-RPC 2.0
 * object carrying the request id and a result with a type ("response", "event" or "error") and its
 * data.
 */
#include "kestrolune/rpc/wire.hpp"

#include <boost/json.hpp>

namespace kestrolune::rpc {
namespace {

namespace json = boost::json;

// Lets member_or_null answer an absent member by reference.
const json::value null_value;

std::optional<Method> read_method(const json::value& v) {
  if (!v.is_string()) return std::nullopt;
  const auto& s = v.get_string();
  if (s == "query") return Method::Query;
  if (s == "mutation") return Method::Mutation;
  if (s == "subscription") return Method::Subscription;
  if (s == "subscriptionStop") return Method::SubscriptionStop;
  return std::nullopt;
}

const json::value& member_or_null(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  return v ? *v : null_value;
}

std::optional<RpcRequest> read_request(const json::value& value) {
  const json::object* object = value.if_object();
  if (!object) return std::nullopt;
  RpcRequest request;

  // A missing or null version stays unset; a non-string one rejects the request. The value itself
  // is judged by the bridge.
  if (const json::value* version = object->if_contains("jsonrpc"); version && !version->is_null()) {
    if (!version->is_string()) return std::nullopt;
    request.jsonrpc = std::string(version->get_string());
  }
  // A missing id keeps the default null id; an unreadable one rejects the request.
  if (const json::value* id = object->if_contains("id")) {
    auto read = RequestId::from_json(*id);
    if (!read) return std::nullopt;
    request.id = std::move(*read);
  }
  const json::value* method = object->if_contains("method");
  if (!method) return std::nullopt;
  auto read_m = read_method(*method);
  if (!read_m) return std::nullopt;
  request.method = *read_m;

  const json::value* params_value = object->if_contains("params");
  // Required for every method, stops included.
  if (!params_value || !params_value->is_object()) return std::nullopt;
  const json::object& params = params_value->get_object();

  // A stop names its subscription in params.input, e.g. {"input": 7}; no path is read.
  if (request.method == Method::SubscriptionStop) {
    const json::value* input = params.if_contains("input");
    if (!input) return std::nullopt;
    auto id = RequestId::from_json(*input);
    if (!id) return std::nullopt;
    request.subscription_id = std::move(*id);
    return request;
  }

  const json::value* path = params.if_contains("path");
  if (!path || !path->is_string()) return std::nullopt;
  request.path = std::string(path->get_string());
  // A missing input reads as null.
  const json::value& input = member_or_null(params, "input");

  if (request.method == Method::Subscription) {
    // The page sends [subscription id, input]; any other value is the input itself and the
    // request's own id names the subscription.
    if (const json::array* pair = input.if_array(); pair && pair->size() == 2) {
      if (auto id = RequestId::from_json((*pair)[0])) {
        request.subscription_id = std::move(*id);
        request.input = (*pair)[1];
        return request;
      }
    }
    // Falls through so that input is set to the whole value below.
    request.subscription_id = request.id;
  }
  request.input = input;
  return request;
}

std::optional<std::vector<RpcRequest>> read_requests(const json::value& value) {
  std::vector<RpcRequest> requests;
  // An empty array reads as an empty batch, not as a failure.
  if (const json::array* batch = value.if_array()) {
    requests.reserve(batch->size());
    for (const auto& element : *batch) {
      auto request = read_request(element);
      // One unreadable element drops the whole batch.
      if (!request) return std::nullopt;
      requests.push_back(std::move(*request));
    }
    return requests;
  }
  auto request = read_request(value);
  if (!request) return std::nullopt;
  requests.push_back(std::move(*request));
  return requests;
}

std::optional<json::value> parse(std::string_view text) {
  boost::system::error_code ec;
  // The error_code overload reports bad text without throwing.
  json::value value = json::parse(text, ec);
  if (ec) return std::nullopt;
  return value;
}

json::value make_reply(const RequestId& id, std::string_view type, json::value data) {
  json::object result;
  result["type"] = type;
  result["data"] = std::move(data);
  json::object reply;
  // Every reply says "2.0", whatever version the request gave.
  reply["jsonrpc"] = "2.0";
  reply["id"] = id.to_json();
  reply["result"] = std::move(result);
  return reply;
}

}  // namespace

std::optional<std::vector<RpcRequest>> read_message(const json::value& payload) {
  // The payload may arrive as JSON text inside a JSON string.
  if (const json::string* text = payload.if_string()) {
    auto inner = parse(std::string_view(*text));
    if (!inner) return std::nullopt;
    return read_requests(*inner);
  }
  return read_requests(payload);
}

std::optional<std::vector<RpcRequest>> read_message(std::string_view payload_text) {
  auto value = parse(payload_text);
  if (!value) return std::nullopt;
  // Text that parses to a JSON string is unwrapped once more above.
  return read_message(*value);
}

json::value response_reply(const RequestId& id, json::value data) {
  return make_reply(id, "response", std::move(data));
}

json::value event_reply(const RequestId& id, json::value data) { return make_reply(id, "event", std::move(data)); }

json::value error_reply(const RequestId& id, ErrorCode code, std::string_view message) {
  json::object error;
  // Written as the enumerator's integer value.
  error["code"] = static_cast<int>(code);
  error["message"] = message;
  // Errors never carry data.
  error["data"] = nullptr;
  return make_reply(id, "error", std::move(error));
}

}  // namespace kestrolune::rpc
