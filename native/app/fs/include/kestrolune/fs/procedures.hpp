#pragma once
// Registers the query "fs.list": a folder path in, its entries out.
#include "kestrolune/rpc/router.hpp"

namespace kestrolune::fs {

void register_procedures(rpc::RouterBuilder& root);

}  // namespace kestrolune::fs
