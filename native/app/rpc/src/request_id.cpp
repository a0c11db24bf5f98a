/*
 * Converts request ids between JSON and RequestId. Null, strings and integers from 0 to the
 * largest 32-bit unsigned value are read; anything else, such as -1, 4294967296, 1.5 or an object,
 * answers nullopt.
 */
#include "kestrolune/rpc/request_id.hpp"

#include <limits>

namespace kestrolune::rpc {

std::optional<RequestId> RequestId::from_json(const boost::json::value& value) {
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  switch (value.kind()) {
    case boost::json::kind::null: return RequestId{};
    case boost::json::kind::int64:
      // Both integer kinds are range-checked before narrowing, so no id wraps around.
      if (value.get_int64() < 0 || value.get_int64() > static_cast<std::int64_t>(max)) return std::nullopt;
      return RequestId{static_cast<std::uint32_t>(value.get_int64())};
    case boost::json::kind::uint64:
      if (value.get_uint64() > max) return std::nullopt;
      return RequestId{static_cast<std::uint32_t>(value.get_uint64())};
    case boost::json::kind::string: return RequestId{std::string(value.get_string())};
    default: return std::nullopt;
  }
}

boost::json::value RequestId::to_json() const {
  if (auto* n = std::get_if<std::uint32_t>(&value_)) return *n;
  if (auto* s = std::get_if<std::string>(&value_)) return boost::json::string(*s);
  // An id read from null holds neither alternative and writes back as JSON null.
  return nullptr;
}

}  // namespace kestrolune::rpc
