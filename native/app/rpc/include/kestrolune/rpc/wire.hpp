#pragma once
// The records on the bridge's two window events: reading requests, writing replies.
#include "kestrolune/rpc/procedure_error.hpp"
#include "kestrolune/rpc/request_id.hpp"

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrolune::rpc {

inline constexpr const char* request_event = "plugin:vexa:transport";
inline constexpr const char* reply_event = "plugin:vexa:transport:resp";

enum class Method { Query, Mutation, Subscription, SubscriptionStop };

struct RpcRequest {
  std::optional<std::string> jsonrpc;  // absent (or null) means the current version
  RequestId id;
  Method method = Method::Query;
  std::string path;           // empty for SubscriptionStop
  boost::json::value input;   // the procedure's input (null when absent)
  RequestId subscription_id;  // Subscription and SubscriptionStop only
};

// One message of the request event: a request or a batch of them. The payload may be
// JSON text wrapped in a JSON string. Answers nullopt when anything in it is unreadable:
// such a message is dropped whole.
std::optional<std::vector<RpcRequest>> read_message(const boost::json::value& payload);
std::optional<std::vector<RpcRequest>> read_message(std::string_view payload_text);

boost::json::value response_reply(const RequestId& id, boost::json::value data);
boost::json::value event_reply(const RequestId& id, boost::json::value data);
boost::json::value error_reply(const RequestId& id, ErrorCode code, std::string_view message);
inline boost::json::value error_reply(const RequestId& id, const ProcedureError& error) {
  return error_reply(id, error.code(), error.what());
}

}  // namespace kestrolune::rpc
