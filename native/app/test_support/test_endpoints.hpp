#pragma once
// The test build's service replacements: a JSON object mapping service URL prefixes to
// local stand-ins, read from the file named by KESTROLUNE_TEST_ENDPOINTS and handed to the
// page before its scripts run. Release builds never compile this.
#include <optional>
#include <string>

namespace kestrolune::app {

// The document-start script that publishes the map, or nothing when the variable is unset.
// Throws std::runtime_error when the file cannot be read or is not an object of strings.
std::optional<std::string> test_endpoints_script();

}  // namespace kestrolune::app
