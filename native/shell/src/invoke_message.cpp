#include "invoke_message.hpp"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>

#include <limits>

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

// Reads the call's name and ids from text that does not parse as a whole (its arguments
// nest too deeply, or are broken), without building any value and without a depth limit
// of its own: the parser keeps its nesting on the heap.
class HeaderReader {
 public:
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

  std::optional<std::string> cmd;
  std::optional<std::uint32_t> callback;
  std::optional<std::uint32_t> error;

  bool on_document_begin(boost::system::error_code&) { return true; }
  bool on_document_end(boost::system::error_code&) { return true; }
  bool on_array_begin(boost::system::error_code&) { return enter(); }
  bool on_array_end(std::size_t, boost::system::error_code&) { return leave(); }
  bool on_object_begin(boost::system::error_code&) { return enter(); }
  bool on_object_end(std::size_t, boost::system::error_code&) { return leave(); }
  bool on_string_part(json::string_view s, std::size_t, boost::system::error_code&) {
    if (at_top()) text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(json::string_view s, std::size_t, boost::system::error_code&) {
    if (at_top()) {
      text_.append(s.data(), s.size());
      if (current_ == "cmd") cmd = std::move(text_);
    }
    text_.clear();
    return scalar();
  }
  bool on_key_part(json::string_view s, std::size_t, boost::system::error_code&) {
    if (depth_ == 1) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, boost::system::error_code&) {
    if (depth_ == 1) {
      key_.append(s.data(), s.size());
      current_ = std::move(key_);
      key_.clear();
    }
    return true;
  }
  bool on_number_part(json::string_view, boost::system::error_code&) { return true; }
  bool on_int64(std::int64_t v, json::string_view, boost::system::error_code&) { return number(json::value(v)); }
  bool on_uint64(std::uint64_t v, json::string_view, boost::system::error_code&) { return number(json::value(v)); }
  bool on_double(double v, json::string_view, boost::system::error_code&) { return number(json::value(v)); }
  bool on_bool(bool, boost::system::error_code&) { return scalar(); }
  bool on_null(boost::system::error_code&) { return scalar(); }
  bool on_comment_part(json::string_view, boost::system::error_code&) { return true; }
  bool on_comment(json::string_view, boost::system::error_code&) { return true; }

 private:
  // A value directly under a key of the top object.
  bool at_top() const { return depth_ == 1 && !current_.empty(); }
  bool enter() {
    ++depth_;
    return true;
  }
  bool leave() {
    --depth_;
    if (depth_ == 1) current_.clear();
    return true;
  }
  bool scalar() {
    if (depth_ == 1) current_.clear();
    return true;
  }
  bool number(const json::value& v) {
    if (at_top()) {
      if (current_ == "callback") callback = call_id(v);
      if (current_ == "error") error = call_id(v);
    }
    return scalar();
  }

  std::size_t depth_ = 0;
  std::string key_;      // the key being read
  std::string current_;  // the key whose value is being read
  std::string text_;
};

std::string refused(const std::string& cmd, const std::string& why) {
  return "command " + cmd + " refused its arguments: " + why;
}

std::optional<InvokeMessage> read_header_only(std::string_view text, const boost::system::error_code& failure) {
  json::parse_options unlimited;
  unlimited.max_depth = std::numeric_limits<std::size_t>::max();
  json::basic_parser<HeaderReader> parser(unlimited);
  boost::system::error_code ec;
  parser.write_some(false, text.data(), text.size(), ec);
  const HeaderReader& header = parser.handler();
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
