#pragma once
// Strict reading of a procedure's input into its C++ type. Numbers must be integers in
// the target's range (5.0 is not an integer here); a missing value is null. A failure
// becomes the 400 "error deserializing procedure arguments" reply; the reader's own
// explanation is never sent.
//
// Types outside the built-in set are read by boost::json::value_to, so a record type
// provides tag_invoke(value_to_tag<T>, value) and may call read_input for its members.
#include "kestrolune/rpc/procedure_error.hpp"

#include <boost/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kestrolune::rpc {

template <class T>
struct InputReader {
  static T read(const boost::json::value& v) { return boost::json::value_to<T>(v); }
};

// Throws ProcedureError::bad_input() when the value is not a T.
template <class T>
T read_input(const boost::json::value& value) {
  try {
    return InputReader<T>::read(value);
  } catch (const ProcedureError&) {
    throw;
  } catch (const std::exception&) {
    throw ProcedureError::bad_input();
  }
}

template <>
struct InputReader<boost::json::value> {
  static boost::json::value read(const boost::json::value& v) { return v; }
};

template <>
struct InputReader<std::nullptr_t> {
  static std::nullptr_t read(const boost::json::value& v) {
    if (!v.is_null()) throw ProcedureError::bad_input();
    return nullptr;
  }
};

template <>
struct InputReader<bool> {
  static bool read(const boost::json::value& v) {
    if (!v.is_bool()) throw ProcedureError::bad_input();
    return v.get_bool();
  }
};

template <>
struct InputReader<std::string> {
  static std::string read(const boost::json::value& v) {
    if (!v.is_string()) throw ProcedureError::bad_input();
    return std::string(v.get_string());
  }
};

template <std::integral T>
  requires(!std::same_as<T, bool>)
struct InputReader<T> {
  static T read(const boost::json::value& v) {
    using limits = std::numeric_limits<T>;
    if (v.is_int64()) {
      const std::int64_t n = v.get_int64();
      if constexpr (std::is_unsigned_v<T>) {
        if (n < 0 || static_cast<std::uint64_t>(n) > limits::max()) throw ProcedureError::bad_input();
      } else {
        if (n < limits::min() || n > limits::max()) throw ProcedureError::bad_input();
      }
      return static_cast<T>(n);
    }
    if (v.is_uint64()) {
      const std::uint64_t n = v.get_uint64();
      if (n > static_cast<std::uint64_t>(limits::max())) throw ProcedureError::bad_input();
      return static_cast<T>(n);
    }
    throw ProcedureError::bad_input();
  }
};

template <>
struct InputReader<double> {
  static double read(const boost::json::value& v) {
    if (!v.is_number()) throw ProcedureError::bad_input();
    return v.to_number<double>();
  }
};

template <class T>
struct InputReader<std::optional<T>> {
  static std::optional<T> read(const boost::json::value& v) {
    if (v.is_null()) return std::nullopt;
    return InputReader<T>::read(v);
  }
};

template <class T>
struct InputReader<std::vector<T>> {
  static std::vector<T> read(const boost::json::value& v) {
    if (!v.is_array()) throw ProcedureError::bad_input();
    std::vector<T> out;
    out.reserve(v.get_array().size());
    for (const auto& element : v.get_array()) out.push_back(InputReader<T>::read(element));
    return out;
  }
};

}  // namespace kestrolune::rpc
