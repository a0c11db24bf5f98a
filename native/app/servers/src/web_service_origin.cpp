/*
 * Gives the web service origin fixed at build time; building without it fails.
 */
#include "kestrolune/servers/sign_in_listeners.hpp"

#ifndef KESTROLUNE_WEB_ORIGIN
#error "KESTROLUNE_WEB_ORIGIN is set by the build"
#endif

namespace kestrolune::servers {

std::string_view web_service_origin() { return KESTROLUNE_WEB_ORIGIN; }

}  // namespace kestrolune::servers
