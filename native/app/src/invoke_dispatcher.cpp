#include "invoke_dispatcher.hpp"

#include "kestrolune/common/tracing.hpp"
#include "kestrolune/http/invoke_commands.hpp"

#include <boost/assert/source_location.hpp>

namespace kestrolune::app {
namespace {

// The subscriber that the application manages, if any (the program manages none).
std::shared_ptr<tracing::Subscriber> span_subscriber(const shell::Invoke& invoke) {
  try {
    return invoke.app().state<tracing::Subscriber>();
  } catch (const std::exception&) {
    return nullptr;  // a call made outside a running application
  }
}

}  // namespace

void invoke_handler(shell::Invoke invoke) {
  if (!http::is_http_command(invoke.command())) {
    invoke.reject(boost::json::value("command " + invoke.command() + " not found"));
    return;
  }
  const boost::source_location here = BOOST_CURRENT_LOCATION;
  auto subscriber = span_subscriber(invoke);
  const tracing::Span handler(subscriber, "ipc::request::handler",
                              {{"cmd", invoke.command()},
                               {"kind", std::string("async")},
                               {"loc.line", std::int64_t{here.line()}},
                               {"loc.col", std::int64_t{here.column()}},
                               {"is_internal", false}});
  // Hands the command to the shell's runtime and returns without waiting for it.
  http::run_http_command(std::move(invoke), [subscriber, parent = handler.id()] {
    return tracing::Span(subscriber, "ipc::request::run", {}, parent);
  });
}

}  // namespace kestrolune::app
