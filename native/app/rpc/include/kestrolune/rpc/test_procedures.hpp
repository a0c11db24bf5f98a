#pragma once
// Procedures that exist only in the test build, for checking subscriptions end to end:
//   subscription "test.ticks"  input: a count or null (endless); items 0, 1, 2, ... every 20 ms
//   query "test.running"       input: null; the number of "test.ticks" still running
#include "kestrolune/rpc/router.hpp"

namespace kestrolune::rpc {

void register_test_procedures(RouterBuilder& root);

}  // namespace kestrolune::rpc
