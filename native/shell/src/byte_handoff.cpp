/*
 * Keeps offered byte results in a token-keyed map under one mutex, hands each out once to its own
 * window through serve_handoff, and drops all of a window's entries together.
 */
#include "byte_handoff.hpp"

#include <cstdint>

namespace kestrolune::shell {

std::string ByteHandoff::new_token() {
  // 128 bits from the system's secure random source, as 32 hex digits.
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  token.reserve(32);
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = random_();
    // Each 32-bit word gives eight hex digits, lowest nibble first.
    for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) token.push_back(digits[bits & 0xf]);
  }
  return token;
}

std::string ByteHandoff::offer(const std::string& window_label, std::shared_ptr<const std::string> bytes) {
  std::lock_guard lock(mutex_);
  std::string token;
  // A token that collides with a live entry is drawn again, so an offer never overwrites another
  // offer's bytes.
  do token = new_token();
  while (entries_.count(token));
  entries_.emplace(token, Entry{window_label, std::move(bytes)});
  return std::string(path_prefix) + token;
}

std::shared_ptr<const std::string> ByteHandoff::take(const std::string& window_label, std::string_view path) {
  // Anything other than the prefix followed by a live token misses and answers null.
  if (path.substr(0, path_prefix.size()) != path_prefix) return nullptr;
  const std::string token(path.substr(path_prefix.size()));
  std::lock_guard lock(mutex_);
  auto it = entries_.find(token);
  // Another window's read leaves the entry for its own page.
  if (it == entries_.end() || it->second.window_label != window_label) return nullptr;
  // Erasing on the first read makes the path one-shot: a second read answers null.
  auto bytes = std::move(it->second.bytes);
  entries_.erase(it);
  return bytes;
}

void ByteHandoff::drop_window(const std::string& window_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.window_label == window_label; });
}

std::size_t ByteHandoff::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

SchemeResponse serve_handoff(ByteHandoff& handoff, const SchemeRequest& request) {
  SchemeResponse res;
  res.content_type = "text/plain; charset=utf-8";
  res.headers.emplace_back("Cache-Control", "no-store");
  res.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Only GET reads, and any other method leaves the entry in place.
  if (request.method != "GET") {
    res.status = 405;
    res.reason = "Method Not Allowed";
    return res;
  }
  // A request that comes from none of the shell's windows can never take bytes, so it ends in 404.
  auto bytes = request.window_label.empty() ? nullptr : handoff.take(request.window_label, request.path);
  if (!bytes) {
    res.status = 404;
    res.reason = "Not Found";
    return res;
  }
  res.content_type = "application/octet-stream";
  res.body = std::move(bytes);
  return res;
}

}  // namespace kestrolune::shell
