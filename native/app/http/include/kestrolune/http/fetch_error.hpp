#pragma once
// The one error type of the HTTP commands. Its what() is exactly the text the page receives.
#include <stdexcept>
#include <string>

namespace kestrolune::http {

class FetchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Texts shared by several commands.
inline FetchError invalid_request_id(std::uint32_t rid) {
  return FetchError("invalid request id: " + std::to_string(rid));
}

}  // namespace kestrolune::http
