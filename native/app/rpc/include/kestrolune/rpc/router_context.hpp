#pragma once
// The value every procedure receives. Its definition belongs to the library that owns the
// local WebSocket servers' tables; the router and the bridge only pass references along.
#include <memory>

namespace kestrolune::rpc {

struct RouterContext;
using ContextPtr = std::shared_ptr<RouterContext>;

}  // namespace kestrolune::rpc
