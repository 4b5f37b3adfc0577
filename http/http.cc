#include "http/http.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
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

// The first buffer of a body of unknown length.
constexpr std::size_t kFirstRead = 16384;

// A buffer of many megabytes that the body is announced to fill is asked
// to come in huge pages, faulted in at once: filled page by page, each
// first touch of a 4 KiB page costs a trap of its own, which for an answer
// of tens of megabytes outweighs the copy into it. A buffer that may stay
// half empty (one of a doubling series) is left alone, so that it takes no
// memory it does not use. Only whole huge pages inside the buffer are
// advised, and advice is only advice: where the kernel declines, nothing
// changes.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBuffer = 2 * kHugePage;

void PrepareLargeBuffer(char* p, std::size_t n, bool filled_whole) {
  if (!filled_whole || n < kLargeBuffer) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kHugePage - 1);
  if (end <= begin) return;
  void* start = reinterpret_cast<void*>(begin);
  madvise(start, end - begin, MADV_HUGEPAGE);
  madvise(start, end - begin, MADV_POPULATE_WRITE);
}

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
    PrepareLargeBuffer(p + had, room - had, expected);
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
    grown.reserve(room);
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
