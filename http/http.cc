#include "http/http.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tavro::http {

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string_view> Headers::Get(std::string_view name) const {
  for (const auto& [k, v] : fields_)
    if (EqualFoldASCII(k, name)) return std::string_view(v);
  return std::nullopt;
}

void Headers::Set(std::string_view name, std::string_view value) {
  Del(name);
  Add(name, value);
}

void Headers::Add(std::string_view name, std::string_view value) {
  fields_.emplace_back(std::string(name), std::string(value));
}

void Headers::Del(std::string_view name) {
  std::erase_if(fields_, [&](const Field& f) { return EqualFoldASCII(f.first, name); });
}

Result<std::size_t> StringBody::Read(char* buf, std::size_t n) {
  std::size_t k = std::min(n, data_.size() - pos_);
  std::memcpy(buf, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

namespace {

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::string> ReadAll(BodyReader& body, std::size_t limit) {
  char buf[16384];
  std::string out;
  out.reserve(std::min(limit, sizeof buf));
  for (;;) {
    auto n = body.Read(buf, sizeof buf);
    if (!n) {
      body.Close();
      return std::unexpected(n.error());
    }
    if (*n == 0) break;
    if (*n > limit - out.size()) {
      body.Close();
      return Fail("answer too large: more than " + SizeText(limit));
    }
    // Doubled from the size of one read, and never past the limit, so that
    // a large answer takes at most one and a half times the limit while it
    // moves (the string itself would double whatever it is asked for).
    if (out.size() + *n > out.capacity()) out.reserve(std::min(limit, out.capacity() * 2));
    out.append(buf, *n);
  }
  body.Close();
  return out;
}

}  // namespace tavro::http
