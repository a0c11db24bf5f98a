/*
 * Turns the JSON object in the file named by KESTROLUNE_TEST_ENDPOINTS into a script that defines
 * a frozen global holding it, after checking that every value is a string.
 */
#include "test_endpoints.hpp"

#include <boost/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrolune::app {

std::optional<std::string> test_endpoints_script() {
  const char* path = std::getenv("KESTROLUNE_TEST_ENDPOINTS");
  // An empty variable counts as unset.
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(std::string("cannot read the test endpoints file ") + path);
  std::ostringstream text;
  text << file.rdbuf();

  boost::system::error_code error;
  const boost::json::value map = boost::json::parse(text.str(), error);
  // A parse error and a valid non-object, such as an array, are refused alike.
  if (error || !map.is_object()) throw std::runtime_error("the test endpoints file must hold one JSON object");
  for (const auto& entry : map.as_object()) {
    if (!entry.value().is_string()) throw std::runtime_error("test endpoint values must be strings");
  }
  // JSON text is a valid script expression; freezing keeps page code from changing it.
  return "Object.defineProperty(globalThis, \"__KESTROLUNE_TEST_ENDPOINTS__\", { value: Object.freeze(" +
         boost::json::serialize(map) + ") });";
}

}  // namespace kestrolune::app
