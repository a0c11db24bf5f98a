#pragma once
// The script that runs at document start in every page of a window: it defines the
// page-side globals through which the page calls the host and receives answers and events.
#include <cstdint>
#include <string>

namespace kestrolune::shell {

std::string page_runtime_script(const std::string& window_label);

// Scripts the host evaluates in the page to answer a call or deliver an event.
std::string callback_script(std::uint32_t callback, const std::string& json_argument);

}  // namespace kestrolune::shell
