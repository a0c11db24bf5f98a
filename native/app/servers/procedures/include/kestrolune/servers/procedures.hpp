#pragma once
// The procedures of the local WebSocket servers and the sign-in listeners on the router,
// and the router's context that they share.
#include "kestrolune/rpc/router.hpp"
#include "kestrolune/servers/router_context.hpp"
#include "kestrolune/servers/sign_in_listeners.hpp"

#include <mutex>
#include <string>

namespace kestrolune::rpc {

// What every procedure receives: the client tables of the running WebSocket servers, and
// the way to open a URL in the system browser, which the setup hook installs.
struct RouterContext : servers::RouterContext {
  using servers::RouterContext::RouterContext;

  void set_url_opener(servers::UrlOpener opener) {
    std::lock_guard lock(opener_mutex_);
    opener_ = std::move(opener);
  }
  servers::UrlOpener url_opener() const {
    std::lock_guard lock(opener_mutex_);
    return opener_;
  }

 private:
  mutable std::mutex opener_mutex_;
  servers::UrlOpener opener_;
};

}  // namespace kestrolune::rpc

namespace kestrolune::servers {

struct ProcedureOptions {
  std::uint16_t login_port = login_listen_port;
};

// "oauth.authorize" (merged under "oauth."), then "websocket.server" and
// "websocket.send" (merged under "websocket."), then "loginListen" on the root.
void register_procedures(rpc::RouterBuilder& root, ProcedureOptions options = {});

}  // namespace kestrolune::servers
