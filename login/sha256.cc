#include "login/sha256.h"

#include <optional>

#include "base/shared_library.h"

namespace tavro::login {

namespace {

// The same library that libcurl brings in, so it is there wherever the
// programs can talk to the service at all.
constexpr const char* kLibraryName = "libcrypto.so.3";
constexpr std::size_t kDigestSize = 32;

// EVP_MD and ENGINE stay opaque: only pointers to them pass through, so no
// OpenSSL header is needed to build.
using Sha256Fn = const void* (*)();
using DigestFn = int (*)(const void* data, std::size_t count, unsigned char* md, unsigned int* size,
                         const void* type, void* impl);

struct Crypto {
  Sha256Fn sha256 = nullptr;
  DigestFn digest = nullptr;
};

Result<Crypto> Open() {
  auto opened = OpenSharedLibrary(kLibraryName);
  if (!opened) return Fail(opened.error());
  // Never closed: the entry points live as long as the process.
  Crypto c;
  SymbolBinder symbols(*opened);
  symbols.Bind("EVP_sha256", c.sha256);
  symbols.Bind("EVP_Digest", c.digest);
  if (!symbols.Missing().empty())
    return Fail(std::string("cannot load ") + kLibraryName + ": no EVP_sha256 or EVP_Digest");
  return c;
}

Result<Crypto> Load() {
  static OnceValue<Result<Crypto>> loaded;
  return loaded.Get(Open);
}

}  // namespace

Result<std::string> Sha256(std::string_view data) {
  auto crypto = Load();
  if (!crypto) return Fail(crypto.error());
  unsigned char md[kDigestSize];
  unsigned int size = 0;
  if (crypto->digest(data.data(), data.size(), md, &size, crypto->sha256(), nullptr) != 1 ||
      size != kDigestSize)
    return Fail("SHA-256 failed in " + std::string(kLibraryName));
  return std::string(reinterpret_cast<const char*>(md), size);
}

}  // namespace tavro::login
