/*
 * Parses minisign public keys and verifies signature files with libsodium. The Base64 key line
 * gives the algorithm tag, the key id and the Ed25519 key. A signature is checked first over the
 * file, then over its trusted comment.
 */
#include "minisign.hpp"

#include "kestrolune/common/base64.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace kestrolune::shell {
namespace {

// Splits on newlines and drops a carriage return before each one. Trailing empty lines are
// dropped, so a final newline does not add a line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void ensure_sodium() {
  if (sodium_init() < 0) throw SignatureError("the signature library cannot start");
}

}  // namespace

std::string base64_decode_strict(std::string_view text) {
  auto bytes = common::base64_decode(text);
  if (!bytes) throw SignatureError("not Base64");
  return std::move(*bytes);
}

MinisignPublicKey MinisignPublicKey::parse(std::string_view text) {
  std::string decoded;
  auto lines = lines_of(text);
  // A bare key line is 56 characters, the Base64 of the 42 raw bytes; any other single line is
  // taken for the whole file encoded again.
  if (lines.size() == 1 && lines[0].size() != 56) {
    // The whole key file, Base64-encoded once more.
    decoded = base64_decode_strict(lines[0]);
    lines = lines_of(decoded);
  }
  if (lines.empty()) throw SignatureError("empty public key");
  if (lines.size() == 2 && lines[0].rfind("untrusted comment:", 0) != 0)
    throw SignatureError("public key without its comment line");
  if (lines.size() > 2) throw SignatureError("public key of an unknown form");
  const auto raw = base64_decode_strict(lines.back());
  // The 42 bytes are a 2-byte algorithm tag, an 8-byte key id and a 32-byte key.
  if (raw.size() != 42 || raw.compare(0, 2, "Ed") != 0) throw SignatureError("not a minisign Ed25519 public key");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.key.data(), raw.data() + 10, 32);
  return key;
}

std::string verify_minisign(const MinisignPublicKey& key, std::string_view data, std::string_view signature) {
  ensure_sodium();
  const auto lines = lines_of(signature);
  if (lines.size() != 4 || lines[0].rfind("untrusted comment:", 0) != 0 || lines[2].rfind("trusted comment: ", 0) != 0)
    throw SignatureError("not a minisign signature");
  const auto sig = base64_decode_strict(lines[1]);
  // The 74 bytes are the 2-byte tag, the 8-byte key id and the 64-byte Ed25519 signature.
  if (sig.size() != 74) throw SignatureError("signature of the wrong size");
  const bool prehashed = sig.compare(0, 2, "ED") == 0;
  if (!prehashed && sig.compare(0, 2, "Ed") != 0) throw SignatureError("unknown signature algorithm");
  // Comparing key ids first gives a clearer error than a failed verification when another key
  // signed.
  if (std::memcmp(sig.data() + 2, key.key_id.data(), 8) != 0)
    throw SignatureError("signed with another key than the configured one");
  const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig.data() + 10);

  int result;
  if (prehashed) {
    // crypto_generichash is BLAKE2b; at its maximum length of 64 bytes it gives the 512-bit digest
    // that ED signatures cover.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr,
                       0);
    result = crypto_sign_verify_detached(sig_bytes, digest, sizeof digest, key.key.data());
  } else {
    result = crypto_sign_verify_detached(sig_bytes, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                         key.key.data());
  }
  if (result != 0) throw SignatureError("the signature does not match the file");

  const auto trusted = lines[2].substr(std::strlen("trusted comment: "));
  const auto global = base64_decode_strict(lines[3]);
  if (global.size() != 64) throw SignatureError("trusted comment signature of the wrong size");
  // The global signature covers the file signature's 64 bytes followed by the trusted comment, so
  // the comment cannot be moved onto another signature.
  std::string signed_comment(sig.data() + 10, 64);
  signed_comment += trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  key.key.data()) != 0)
    throw SignatureError("the trusted comment does not match its signature");
  return std::string(trusted);
}

}  // namespace kestrolune::shell
