/*
 * Parses a MIME type string into canonical form, or gives nothing when the type or subtype is not
 * a token. Type and subtype are lower-cased. Parameters are read after each ";": names are
 * lower-cased, quoted values are unescaped, and empty unquoted values, non-token names, bad values
 * and later repeats of a kept name are dropped. The kept parameters are written back, quoted only
 * when the value is not a token.
 */
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrolune/common/ascii.hpp"
#include "kestrolune/http/data_url.hpp"

namespace kestrolune::http {
namespace {

bool is_http_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_token_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

// Tab, space to "~" and the bytes of code points above U+007F (the input is UTF-8).
bool is_quoted_string_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '\t' || (u >= 0x20 && u != 0x7F);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_http_whitespace(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_http_whitespace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> canonical_mime_type(std::string_view input) {
  input = trim(input);
  const auto slash = input.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = input.substr(0, slash);
  std::size_t pos = slash + 1;
  const auto semicolon = input.find(';', pos);
  std::string_view subtype =
      input.substr(pos, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - pos);
  while (!subtype.empty() && is_http_whitespace(subtype.back())) subtype.remove_suffix(1);
  if (!is_token(type) || !is_token(subtype)) return std::nullopt;

  std::vector<std::pair<std::string, std::string>> parameters;
  pos = semicolon == std::string_view::npos ? input.size() : semicolon;
  while (pos < input.size()) {
    ++pos;  // past ";"
    while (pos < input.size() && is_http_whitespace(input[pos])) ++pos;
    std::size_t end = pos;
    while (end < input.size() && input[end] != ';' && input[end] != '=') ++end;
    std::string name = common::ascii_lower(input.substr(pos, end - pos));
    pos = end;
    // A name followed directly by ";" or by the end has no value and is skipped.
    if (pos < input.size() && input[pos] == ';') continue;
    if (pos >= input.size()) break;
    ++pos;  // past "="
    std::string value;
    if (pos < input.size() && input[pos] == '"') {
      ++pos;
      while (pos < input.size() && input[pos] != '"') {
        // A backslash escapes the next character, while a trailing backslash is kept as itself; an
        // unclosed quote takes the rest of the input.
        if (input[pos] == '\\' && pos + 1 < input.size()) ++pos;
        value.push_back(input[pos++]);
      }
      while (pos < input.size() && input[pos] != ';') ++pos;
    } else {
      end = pos;
      while (end < input.size() && input[end] != ';') ++end;
      std::string_view raw = input.substr(pos, end - pos);
      while (!raw.empty() && is_http_whitespace(raw.back())) raw.remove_suffix(1);
      value = std::string(raw);
      pos = end;
      // An empty unquoted value drops the parameter. A quoted "" keeps an empty value, which is
      // written back as a="".
      if (value.empty()) continue;
    }
    const bool known =
        std::any_of(parameters.begin(), parameters.end(), [&](const auto& p) { return p.first == name; });
    // The first accepted occurrence of a name wins; a repeat is dropped only when an earlier one
    // was kept.
    if (is_token(name) && std::all_of(value.begin(), value.end(), is_quoted_string_char) && !known)
      parameters.emplace_back(std::move(name), std::move(value));
  }

  std::string out = common::ascii_lower(type) + "/" + common::ascii_lower(subtype);
  for (const auto& [name, value] : parameters) {
    out += ";" + name + "=";
    if (is_token(value)) {
      out += value;
    } else {
      out += '"';
      for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      out += '"';
    }
  }
  return out;
}

}  // namespace kestrolune::http
