#pragma once
// Ends the HTTP requests of a page when the page is replaced (a reload, another page) or its
// window is gone: their connections are closed, whatever they wait for. It has no commands.
#include "kestrolune/shell/plugin.hpp"

#include <memory>

namespace kestrolune::http {

std::unique_ptr<shell::Plugin> make_page_requests_plugin();

}  // namespace kestrolune::http
