/*
 * Builds the host's procedure router by registering the fs and servers procedures on one builder.
 * build_router also registers the test procedures when KESTROLUNE_TEST_BUILD is defined and
 * returns a shared, const router; build_product_router returns the product table by value.
 */
#include "kestrolune/app/router.hpp"

#include "kestrolune/fs/procedures.hpp"
#include "kestrolune/servers/procedures.hpp"

#ifdef KESTROLUNE_TEST_BUILD
#include "kestrolune/rpc/test_procedures.hpp"
#endif

namespace kestrolune::app {
namespace {

void register_product_procedures(rpc::RouterBuilder& root) {
  fs::register_procedures(root);       // "fs.list"
  servers::register_procedures(root);  // "oauth.authorize", "websocket.server", "websocket.send", "loginListen"
}

}  // namespace

rpc::Router build_product_router() {
  rpc::RouterBuilder root;
  register_product_procedures(root);
  return root.build();
}

std::shared_ptr<const rpc::Router> build_router() {
  rpc::RouterBuilder root;
  register_product_procedures(root);
#ifdef KESTROLUNE_TEST_BUILD
  rpc::register_test_procedures(root);
#endif
  return std::make_shared<const rpc::Router>(root.build());
}

}  // namespace kestrolune::app
