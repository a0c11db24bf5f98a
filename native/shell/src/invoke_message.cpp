#include "invoke_message.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>

#include <optional>
#include <string>

namespace kestrolune::shell {
namespace json = boost::json;
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int d = hex_digit(text[i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The repaired text, or nothing when the text has no lone surrogate (the common case
// costs no copy).
std::optional<std::string> repair_lone_surrogates(std::string_view text) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // text before this index is in `out` already
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = false;
      ++i;
      continue;
    }
    if (c != '\\') {
      ++i;
      continue;
    }
    const long unit = escaped_unit(text, i);
    if (unit < 0) {
      i += 2;  // any other escape, or a broken one the parser will refuse
      continue;
    }
    if (is_high(unit) && is_low(escaped_unit(text, i + 6))) {
      i += 12;
      continue;
    }
    if (is_high(unit) || is_low(unit)) {
      if (!out) out.emplace().reserve(text.size());
      out->append(text.substr(copied, i - copied));
      out->append("\\ufffd");
      copied = i + 6;
    }
    i += 6;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

std::optional<std::uint32_t> call_id(const json::value& v) {
  try {
    return json::value_to<std::uint32_t>(v);
  } catch (...) {
    return std::nullopt;
  }
}

// The top object's members of text that does not parse as a whole (its arguments nest
// too deeply, or are broken), read one by one without parsing the values: a value is
// stepped over by counting brackets outside strings, so no nesting costs any stack. Only
// keys and the few values asked for are parsed, each on its own.
class TopMembers {
 public:
  explicit TopMembers(std::string_view text) : text_(text) {
    skip_space();
    ok_ = take('{');
  }

  struct Member {
    std::string key;
    std::string_view value;  // the value's text, not checked
  };

  // The next member, or nothing at the end of the object or where the text breaks.
  std::optional<Member> next() {
    if (!ok_) return std::nullopt;
    skip_space();
    if (!first_ && !take(',')) return stop();
    first_ = false;
    skip_space();
    const std::string_view key_text = string_at();
    boost::system::error_code ec;
    const json::value key = json::parse(key_text, ec);
    if (ec || !key.is_string()) return stop();
    skip_space();
    if (!take(':')) return stop();
    skip_space();
    const std::string_view value = value_at();
    if (value.empty()) return stop();
    return Member{std::string(key.get_string()), value};
  }

 private:
  std::optional<Member> stop() {
    ok_ = false;
    return std::nullopt;
  }
  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Index just past the string that starts at `from` (a quote), or npos when it does not end.
  std::size_t string_end(std::size_t from) const {
    for (std::size_t i = from + 1; i < text_.size(); ++i) {
      if (text_[i] == '\\') ++i;
      else if (text_[i] == '"') return i + 1;
    }
    return std::string_view::npos;
  }
  std::string_view string_at() {
    if (pos_ >= text_.size() || text_[pos_] != '"') return {};
    const std::size_t end = string_end(pos_);
    if (end == std::string_view::npos) return {};
    return span_to(end);
  }
  std::string_view value_at() {
    if (pos_ >= text_.size()) return {};
    const char c = text_[pos_];
    if (c == '"') return string_at();
    if (c != '{' && c != '[') {
      std::size_t end = pos_;
      while (end < text_.size() && std::string_view(",}] \t\n\r").find(text_[end]) == std::string_view::npos) ++end;
      return span_to(end);
    }
    std::size_t depth = 0;
    for (std::size_t i = pos_; i < text_.size(); ++i) {
      const char d = text_[i];
      if (d == '"') {
        i = string_end(i);
        if (i == std::string_view::npos) return {};
        --i;
      } else if (d == '{' || d == '[') {
        ++depth;
      } else if ((d == '}' || d == ']') && --depth == 0) {
        return span_to(i + 1);
      }
    }
    return {};
  }
  std::string_view span_to(std::size_t end) {
    const std::string_view span = text_.substr(pos_, end - pos_);
    pos_ = end;
    return span;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool ok_ = false;
  bool first_ = true;
};

struct Header {
  std::optional<std::string> cmd;
  std::optional<std::uint32_t> callback;
  std::optional<std::uint32_t> error;
};

// The call's name and ids as far as the text can be read; a key given twice counts with
// its last value, as when the whole message parses.
Header read_header(std::string_view text) {
  Header header;
  TopMembers members(text);
  while (auto member = members.next()) {
    const bool wanted = member->key == "cmd" || member->key == "callback" || member->key == "error";
    if (!wanted) continue;
    boost::system::error_code ec;
    const json::value value = json::parse(member->value, ec);  // a scalar when it is of use
    if (member->key == "cmd") {
      header.cmd = !ec && value.is_string() ? std::optional<std::string>(value.get_string()) : std::nullopt;
    } else {
      auto& id = member->key == "callback" ? header.callback : header.error;
      id = ec ? std::nullopt : call_id(value);
    }
  }
  return header;
}

std::string refused(const std::string& cmd, const std::string& why) {
  return "command " + cmd + " refused its arguments: " + why;
}

std::optional<InvokeMessage> read_header_only(std::string_view text, const boost::system::error_code& failure) {
  const Header header = read_header(text);
  if (!header.cmd || !header.callback || !header.error) return std::nullopt;
  InvokeMessage message{*header.cmd, *header.callback, *header.error, std::string()};
  message.args = failure == json::error::too_deep
                     ? refused(message.cmd, "they nest deeper than " + std::to_string(max_argument_depth) + " levels")
                     : refused(message.cmd, "they are not readable JSON");
  return message;
}

}  // namespace

std::string replace_lone_surrogates(std::string_view json_text) {
  auto repaired = repair_lone_surrogates(json_text);
  return repaired ? std::move(*repaired) : std::string(json_text);
}

std::optional<InvokeMessage> read_invoke_message(std::string_view raw) {
  // JSON.stringify writes a lone surrogate as an escape that the parser refuses; such a
  // string (text cut inside an emoji) is read with U+FFFD in its place.
  const auto repaired = repair_lone_surrogates(raw);
  const std::string_view text = repaired ? std::string_view(*repaired) : raw;

  json::parse_options options;
  options.max_depth = max_argument_depth + 1;  // the message object wraps the arguments
  boost::system::error_code ec;
  json::value parsed = json::parse(text, ec, {}, options);
  if (ec) return read_header_only(text, ec);

  const auto* obj = parsed.if_object();
  if (!obj) return std::nullopt;
  const auto* cmd = obj->if_contains("cmd");
  const auto* callback = obj->if_contains("callback");
  const auto* error = obj->if_contains("error");
  if (!cmd || !cmd->is_string() || !callback || !error) return std::nullopt;
  const auto callback_id = call_id(*callback);
  const auto error_id = call_id(*error);
  if (!callback_id || !error_id) return std::nullopt;

  InvokeMessage message{std::string(cmd->as_string()), *callback_id, *error_id, json::object()};
  if (const auto* payload = obj->if_contains("payload"); payload && !payload->is_null()) {
    if (payload->is_object()) message.args = payload->as_object();
    else message.args = refused(message.cmd, "they are not an object");
  }
  return message;
}

}  // namespace kestrolune::shell
