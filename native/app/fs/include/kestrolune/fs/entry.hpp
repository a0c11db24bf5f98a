#pragma once
// One entry of a folder listing: {"Dir": name} or {"File": name}.
#include "kestrolune/rpc/type_description.hpp"

#include <boost/json/value_from.hpp>

#include <string>

namespace kestrolune::fs {

struct Entry {
  enum class Kind { Dir, File };
  Kind kind = Kind::File;
  std::string name;  // the entry's own name, UTF-8

  bool operator==(const Entry&) const = default;
};

void tag_invoke(boost::json::value_from_tag, boost::json::value& json, const Entry& entry);

}  // namespace kestrolune::fs

template <>
struct kestrolune::rpc::TypeScriptType<kestrolune::fs::Entry> {
  static std::string describe(TypeCollector& c) {
    c.add("Entry", "{ Dir: string } | { File: string }");
    return "Entry";
  }
};
