#pragma once
// The errors a request can end with. Codes come from a fixed HTTP-like set; the
// messages below are the ones the page relies on.
#include <stdexcept>
#include <string>

namespace kestrolune::rpc {

enum class ErrorCode : int {
  BadRequest = 400,
  Unauthorized = 401,
  Forbidden = 403,
  NotFound = 404,
  MethodNotSupported = 405,
  Timeout = 408,
  Conflict = 409,
  PreconditionFailed = 412,
  PayloadTooLarge = 413,
  ClientClosedRequest = 499,
  InternalServerError = 500,
};

namespace messages {
inline constexpr const char* invalid_version = "invalid JSON-RPC version";
inline constexpr const char* not_found = "the requested operation is not supported by this server";
inline constexpr const char* bad_input = "error deserializing procedure arguments";
inline constexpr const char* bad_result = "error serializing procedure result";
inline constexpr const char* null_subscription_id = "error creating subscription with null request id";
inline constexpr const char* duplicate_subscription_id = "error creating subscription with duplicate id";
}  // namespace messages

// Thrown by procedures (and by the router around them); the bridge replies with it.
class ProcedureError : public std::runtime_error {
 public:
  ProcedureError(ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ErrorCode code() const noexcept { return code_; }

  static ProcedureError bad_input() { return {ErrorCode::BadRequest, messages::bad_input}; }
  static ProcedureError bad_result() { return {ErrorCode::InternalServerError, messages::bad_result}; }
  static ProcedureError not_found() { return {ErrorCode::NotFound, messages::not_found}; }

 private:
  ErrorCode code_;
};

}  // namespace kestrolune::rpc
