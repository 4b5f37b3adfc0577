/*
 * Draws random bytes from the kernel with getrandom and turns them into the secrets of one
 * sign-in. NewProofKey encodes 48 random bytes as the verifier and hashes that text, not the raw
 * bytes, to get the challenge, while NewState hex-encodes 16 random bytes. A failure of the random
 * source or of libcrypto is passed on as the caller's Result.
 */
#include "login/proof_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "base/base64.h"
#include "login/sha256.h"

namespace tavro::login {

namespace {

constexpr std::size_t kVerifierBytes = 48;
constexpr std::size_t kStateBytes = 16;

}  // namespace

Result<std::string> RandomBytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t filled = 0;
  while (filled < n) {
    // getrandom may fill fewer bytes than asked, so the loop goes on from `filled`; EINTR retries
    // without moving it.
    ssize_t got = getrandom(out.data() + filled, n - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("cannot read random bytes: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return out;
}

std::string EncodeBase64URL(std::string_view data) {
  std::string s = EncodeBase64(data);
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& c : s) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  return s;
}

std::string EncodeHex(std::string_view data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (unsigned char c : data) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

Result<std::string> ChallengeOf(std::string_view verifier) {
  auto digest = Sha256(verifier);
  if (!digest) return Fail(digest.error());
  return EncodeBase64URL(*digest);
}

Result<ProofKey> NewProofKey() {
  auto bytes = RandomBytes(kVerifierBytes);
  if (!bytes) return Fail(bytes.error());
  ProofKey key;
  key.verifier = EncodeBase64URL(*bytes);
  auto challenge = ChallengeOf(key.verifier);
  if (!challenge) return Fail(challenge.error());
  key.challenge = std::move(*challenge);
  return key;
}

Result<std::string> NewState() {
  auto bytes = RandomBytes(kStateBytes);
  if (!bytes) return Fail(bytes.error());
  return EncodeHex(*bytes);
}

}  // namespace tavro::login
