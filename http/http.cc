#include "http/http.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "base/huge_pages.h"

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

// The first buffer of a body of unknown length.
constexpr std::size_t kFirstRead = 16384;

// Reads past the end of `out` until it holds `room` bytes or the body ends,
// the body writing into the string's own memory; true at the body's end.
// `expected` says the body was announced to fill the room.
Result<bool> FillTo(BodyReader& body, std::string& out, std::size_t room, bool expected) {
  std::optional<Error> failure;
  std::exception_ptr thrown;  // no exception may leave the filling callback
  bool ended = false;
  const std::size_t had = out.size();
  out.resize_and_overwrite(room, [&](char* p, std::size_t) noexcept {
    std::size_t n = had;
    // Only a buffer the body is announced to fill is made present at once:
    // one of a doubling series may stay half empty.
    if (expected) PrepareToFill(p + had, room - had);
    try {
      while (n < room && !ended && !failure) {
        auto got = body.Read(p + n, room - n);
        if (!got)
          failure = got.error();
        else if (*got == 0)
          ended = true;
        else
          n += *got;
      }
    } catch (...) {
      thrown = std::current_exception();
    }
    return n;
  });
  if (thrown) std::rethrow_exception(thrown);
  if (failure) return std::unexpected(*failure);
  return ended;
}

Result<std::string> ReadUpTo(BodyReader& body, std::size_t limit) {
  std::string out;
  // A body that says its length is read into one buffer of that size; a
  // small read past it then finds the end. Others start small and double.
  const auto hint = body.SizeHint();
  std::size_t room = std::min(limit, hint.value_or(kFirstRead));
  out.reserve(room + kRoomAfterBody);
  for (bool expected = hint.has_value();; expected = false) {
    auto ended = FillTo(body, out, room, expected);
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return out;
    char probe[4096];
    auto n = body.Read(probe, sizeof probe);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    if (*n > limit - out.size()) return Fail("answer too large: more than " + SizeText(limit));
    // Doubled, and never past the limit, so that a large answer takes at
    // most one and a half times the limit while it moves.
    // A fresh string is reserved exactly; growing this one could double
    // its capacity past the limit.
    room = std::min(limit, std::max(out.size() * 2, out.size() + *n));
    std::string grown;
    grown.reserve(room + kRoomAfterBody);
    grown.append(out).append(probe, *n);
    out = std::move(grown);
  }
}

}  // namespace

Result<std::string> ReadAll(BodyReader& body, std::size_t limit) {
  auto read = ReadUpTo(body, limit);
  body.Close();
  return read;
}

}  // namespace tavro::http
