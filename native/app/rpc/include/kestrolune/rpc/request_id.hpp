#pragma once
// The id of a request or of a subscription: null, an unsigned 32-bit number or a string.
#include <boost/json/value.hpp>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrolune::rpc {

class RequestId {
 public:
  RequestId() = default;  // null
  explicit RequestId(std::uint32_t number) : value_(number) {}
  explicit RequestId(std::string text) : value_(std::move(text)) {}

  // Tries null, then a number that fits an unsigned 32-bit integer, then a string.
  // Anything else (negative, fractional or larger numbers, booleans, objects) is unreadable.
  static std::optional<RequestId> from_json(const boost::json::value& value);
  boost::json::value to_json() const;

  bool is_null() const noexcept { return std::holds_alternative<std::monostate>(value_); }

  // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads the defaulted comparison
  auto operator<=>(const RequestId&) const = default;
  bool operator==(const RequestId&) const = default;

 private:
  std::variant<std::monostate, std::uint32_t, std::string> value_;
};

}  // namespace kestrolune::rpc
