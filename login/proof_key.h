// The secrets of one sign-in: the verifier that never leaves the machine,
// the challenge derived from it (the S256 method of RFC 7636), and the state
// that ties the browser's callback to this sign-in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::login {

// `n` bytes from the kernel's cryptographically secure source.
Result<std::string> RandomBytes(std::size_t n);

// URL-safe base64 (RFC 4648, section 5) without "=" padding.
std::string EncodeBase64URL(std::string_view data);
// Lower-case hexadecimal, two digits per byte.
std::string EncodeHex(std::string_view data);

// The SHA-256 of the verifier's text, in URL-safe base64: 43 characters.
Result<std::string> ChallengeOf(std::string_view verifier);

struct ProofKey {
  std::string verifier;   // 48 random bytes in URL-safe base64: 64 characters
  std::string challenge;  // ChallengeOf(verifier)
};
Result<ProofKey> NewProofKey();

// 16 random bytes as 32 hexadecimal digits.
Result<std::string> NewState();

}  // namespace tavro::login
