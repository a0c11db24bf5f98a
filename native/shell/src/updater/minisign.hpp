#pragma once
// Verification of minisign signatures (Ed25519): prehashed ("ED", BLAKE2b-512 of the file)
// and legacy ("Ed", the file itself) signatures, and the signed trusted comment.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrolune::shell {

class SignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};

  // Accepts the public key file's text (a comment line and the key line), its key line
  // alone, or the Base64 of the whole file as the configuration stores it.
  static MinisignPublicKey parse(std::string_view text);
};

// Throws SignatureError unless signature (a .minisig file's text) is a valid signature of
// data by key, including its trusted comment. Answers the trusted comment.
std::string verify_minisign(const MinisignPublicKey& key, std::string_view data, std::string_view signature);

// Standard padded Base64; throws SignatureError on anything else.
std::string base64_decode_strict(std::string_view text);

}  // namespace kestrolune::shell
