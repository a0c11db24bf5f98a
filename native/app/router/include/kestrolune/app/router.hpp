#pragma once
// The host's procedure router: every library's procedures, in their fixed order.
#include "kestrolune/rpc/router.hpp"

#include <memory>

namespace kestrolune::app {

// Throws rpc::RouterBuildError on a programming error in the procedure table.
std::shared_ptr<const rpc::Router> build_router();

// The same table without the procedures that exist only in the test build.
rpc::Router build_product_router();

}  // namespace kestrolune::app
