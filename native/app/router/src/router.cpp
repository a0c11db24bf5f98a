#include "kestrolune/app/router.hpp"

#include "kestrolune/fs/procedures.hpp"

#ifdef KESTROLUNE_TEST_BUILD
#include "kestrolune/rpc/test_procedures.hpp"
#endif

namespace kestrolune::app {
namespace {

void register_product_procedures(rpc::RouterBuilder& root) {
  fs::register_procedures(root);  // "fs.list"
  // The local servers' and sign-in listeners' procedures ("oauth.authorize",
  // "websocket.server", "websocket.send", "loginListen") follow here, in that order.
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
