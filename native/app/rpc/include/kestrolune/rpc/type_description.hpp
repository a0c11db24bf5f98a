#pragma once
// TypeScript descriptions of procedure inputs and results, so that the page's
// hand-written declarations can be checked against the host.
//
// A record type describes itself by specialising TypeScriptType: describe() registers
// its named definition with the collector and answers its name.
#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrolune::rpc {

class TypeCollector {
 public:
  // Registers a named type; a second, different definition of one name is a programming error.
  void add(const std::string& name, const std::string& definition) {
    auto [it, inserted] = named_.emplace(name, definition);
    if (!inserted && it->second != definition)
      throw std::logic_error("two different TypeScript definitions of " + name);
  }
  const std::map<std::string, std::string>& named() const noexcept { return named_; }

 private:
  std::map<std::string, std::string> named_;
};

template <class T, class Enable = void>
struct TypeScriptType;  // specialise for record types

template <class T>
std::string describe_type(TypeCollector& collector) {
  return TypeScriptType<std::remove_cvref_t<T>>::describe(collector);
}

template <>
struct TypeScriptType<std::string> {
  static std::string describe(TypeCollector&) { return "string"; }
};
template <>
struct TypeScriptType<bool> {
  static std::string describe(TypeCollector&) { return "boolean"; }
};
template <class T>
struct TypeScriptType<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static std::string describe(TypeCollector&) { return "number"; }
};
template <>
struct TypeScriptType<std::nullptr_t> {
  static std::string describe(TypeCollector&) { return "null"; }
};
template <>
struct TypeScriptType<boost::json::value> {
  static std::string describe(TypeCollector& c) {
    c.add("JsonValue", "null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue }");
    return "JsonValue";
  }
};
template <class T>
struct TypeScriptType<std::optional<T>> {
  static std::string describe(TypeCollector& c) { return describe_type<T>(c) + " | null"; }
};
template <class T>
struct TypeScriptType<std::vector<T>> {
  static std::string describe(TypeCollector& c) {
    std::string inner = describe_type<T>(c);
    if (inner.find(' ') != std::string::npos) inner = "(" + inner + ")";
    return inner + "[]";
  }
};
template <class... Ts>
struct TypeScriptType<std::tuple<Ts...>> {
  static std::string describe(TypeCollector& c) {
    std::string out = "[";
    bool first = true;
    ((out += (first ? "" : ", ") + describe_type<Ts>(c), first = false), ...);
    return out + "]";
  }
};
template <class A, class B>
struct TypeScriptType<std::pair<A, B>> {
  static std::string describe(TypeCollector& c) { return TypeScriptType<std::tuple<A, B>>::describe(c); }
};

}  // namespace kestrolune::rpc
