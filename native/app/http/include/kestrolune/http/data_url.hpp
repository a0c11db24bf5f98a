#pragma once
// data: URLs as browsers read them: MIME type, percent-decoding and forgiving Base64.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrolune::http {

struct DataUrlContent {
  std::string mime_type;  // serialised, e.g. "text/plain;charset=US-ASCII"
  std::vector<std::uint8_t> body;
};

// Throws FetchError: "failed to process data url" when the URL has no comma, "failed to
// decode data url into bytes" when its Base64 data does not decode.
DataUrlContent process_data_url(std::string_view url);

// Parses a MIME type and answers its canonical text, or nothing when it is not one.
std::optional<std::string> canonical_mime_type(std::string_view text);

}  // namespace kestrolune::http
