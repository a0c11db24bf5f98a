/*
 * Serialises an Entry for Boost.JSON as a one-key object: a Dir named a becomes {"Dir":"a"}.
 */
#include "kestrolune/fs/entry.hpp"

#include <boost/json.hpp>

namespace kestrolune::fs {

void tag_invoke(boost::json::value_from_tag, boost::json::value& json, const Entry& entry) {
  boost::json::object object;
  object[entry.kind == Entry::Kind::Dir ? "Dir" : "File"] = entry.name;
  json = std::move(object);
}

}  // namespace kestrolune::fs
