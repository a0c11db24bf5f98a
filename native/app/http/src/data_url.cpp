/*
 * Decodes a data: URL into a media type and bytes. The fragment is cut off, the text before the
 * first comma is the type, and the text after it is percent-decoded. A type marked base64 makes
 * the percent-decoded text go through forgiving base64 decoding. The type is then canonicalised,
 * falling back to text/plain;charset=US-ASCII when it does not parse.
 */
#include "kestrolune/http/data_url.hpp"

#include "kestrolune/common/ascii.hpp"
#include "kestrolune/common/base64.hpp"
#include "kestrolune/http/fetch_error.hpp"

namespace kestrolune::http {
namespace {

bool is_ascii_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::uint8_t> percent_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i + 2 < text.size() check requires both hex digits to be present. A "%" near the end, or
    // one followed by a non-hex character, is kept as a literal byte; for "a%41%zz", %41 becomes
    // 0x41 and %zz stays three bytes.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(static_cast<std::uint8_t>(text[i]));
  }
  return out;
}

}  // namespace

DataUrlContent process_data_url(std::string_view url) {
  // The fragment is not part of the data.
  if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  if (!url.starts_with("data:")) throw FetchError("failed to process data url");
  url.remove_prefix(5);
  const auto comma = url.find(',');
  if (comma == std::string_view::npos) throw FetchError("failed to process data url");
  std::string_view mime = url.substr(0, comma);
  while (!mime.empty() && is_ascii_whitespace(mime.front())) mime.remove_prefix(1);
  while (!mime.empty() && is_ascii_whitespace(mime.back())) mime.remove_suffix(1);
  std::vector<std::uint8_t> body = percent_decode(url.substr(comma + 1));

  // ";base64", with any number of spaces before "base64", ends the type.
  if (mime.size() >= 6 && common::ascii_iequals(mime.substr(mime.size() - 6), "base64")) {
    std::string_view rest = mime.substr(0, mime.size() - 6);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    if (!rest.empty() && rest.back() == ';') {
      std::string text(body.begin(), body.end());
      // The text decoded here is the percent-decoded body, so percent escapes inside base64 data
      // are undone first; a bad base64 body fails the whole fetch.
      auto decoded = common::forgiving_base64_decode(text);
      if (!decoded) throw FetchError("failed to decode data url into bytes");
      body = std::move(*decoded);
      mime = rest.substr(0, rest.size() - 1);
    }
  }
  std::string type(mime);
  // A type such as ";charset=utf-8" with no type/subtype gets text/plain put in front, so its
  // parameters are kept.
  if (type.starts_with(';')) type = "text/plain" + type;
  auto canonical = canonical_mime_type(type);
  // Any type that does not canonicalise, including an empty one, falls back to the default.
  return DataUrlContent{canonical ? *canonical : "text/plain;charset=US-ASCII", std::move(body)};
}

}  // namespace kestrolune::http
