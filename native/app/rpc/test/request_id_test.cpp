/*
 * Checks RequestId conversion to and from JSON. Null, unsigned numbers up to 4294967295 and any
 * string, even empty, are accepted, and each serializes back to the text it was read from.
 * Negatives, fractions, integer-valued forms such as 1.0 or 1e3, booleans, containers and values
 * past 32 bits are refused.
 */
#include "kestrolune/rpc/request_id.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace kestrolune::rpc {
namespace {

struct IdCase {
  const char* json;
  bool readable;
};

TEST(RequestIdTest, ReadsNullUnsigned32BitNumbersAndStringsOnly) {
  const IdCase cases[] = {
      {"null", true},       {"0", true},
      {"4294967295", true}, {"\"abc\"", true},
      {"\"\"", true},       {"4294967296", false},
      {"-1", false},        {"1.5", false},
      {"1.0", false},       {"1e3", false},
      {"true", false},      {"{}", false},
      {"[1]", false},       {"18446744073709551615", false},
  };
  for (const auto& c : cases) {
    auto id = RequestId::from_json(boost::json::parse(c.json));
    EXPECT_EQ(id.has_value(), c.readable) << c.json;
    if (id) {
      EXPECT_EQ(boost::json::serialize(id->to_json()), boost::json::serialize(boost::json::parse(c.json)));
    }
  }
}

// Ids compare by kind as well as value: 1 differs from "1", and null differs from "".
TEST(RequestIdTest, NumbersAndTheirTextAreDifferentIds) {
  EXPECT_NE(RequestId(1u), RequestId(std::string("1")));
  EXPECT_NE(RequestId(), RequestId(std::string("")));
  EXPECT_EQ(RequestId(7u), *RequestId::from_json(boost::json::parse("7")));
}

}  // namespace
}  // namespace kestrolune::rpc
