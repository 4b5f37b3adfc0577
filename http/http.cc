#include "http/http.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/huge_pages.h"
#include "http/http_syntax.h"

namespace tavro::http {

std::optional<std::string_view> Headers::Get(std::string_view name) const {
  for (const auto& [k, v] : fields_)
    if (ascii::EqualFold(k, name)) return std::string_view(v);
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
  std::erase_if(fields_, [&](const Field& f) { return ascii::EqualFold(f.first, name); });
}

bool HasMediaType(const Headers& headers, std::string_view type) {
  const auto value = headers.Get("Content-Type");
  if (!value) return false;
  return ascii::EqualFold(syntax::TrimOWS(value->substr(0, value->find(';'))), type);
}

Result<std::size_t> StringBody::Read(char* buf, std::size_t n) {
  std::size_t k = std::min(n, data_.size() - pos_);
  std::memcpy(buf, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

namespace {

std::unexpected<Error> TooLarge(std::size_t limit) {
  return Fail("answer too large: more than " + SizeText(limit));
}

// The first buffer of a body of unknown length.
constexpr std::size_t kFirstRead = 16384;
// The most of an announced length that sizes the first buffer. A head costs
// the service nothing to write, and one that announces far more than it
// sends must not cost as much memory: past this the buffer grows as the
// bytes arrive.
constexpr std::size_t kFirstBlock = std::size_t{8} << 20;
// How far ahead of what is written a buffer's pages are made present: a body
// that stalls holds no more than this of memory it has not filled.
constexpr std::size_t kPresentAhead = std::size_t{2} << 20;

// An empty string with room for `size` bytes and kRoomAfterBody more, in
// huge pages where it is large; nothing when the memory cannot be had.
std::optional<std::string> NewBuffer(std::size_t size) {
  std::string buffer;
  try {
    buffer.reserve(size + kRoomAfterBody);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  AdviseHugePages(buffer.data(), size);
  return buffer;
}

std::unexpected<Error> OutOfMemory() { return Fail("out of memory"); }

// Reads past the end of `out` until it holds `room` bytes or the body ends,
// the body writing into the string's own memory, whose pages are made present
// a little ahead of it; true at the body's end.
Result<bool> FillTo(BodyReader& body, std::string& out, std::size_t room) {
  std::optional<Error> failure;
  std::exception_ptr thrown;  // no exception may leave the filling callback
  bool ended = false;
  const std::size_t had = out.size();
  out.resize_and_overwrite(room, [&](char* p, std::size_t) noexcept {
    std::size_t n = had, present = had;
    try {
      while (n < room && !ended && !failure) {
        if (n == present) {
          present = std::min(room, n + kPresentAhead);
          PrepareToFill(p + n, present - n);
        }
        auto got = body.Read(p + n, present - n);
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
  const auto announced = body.SizeHint();
  if (announced && *announced > limit) return TooLarge(limit);
  // A body that says its length is read into one buffer of that size, up to
  // kFirstBlock; a small read past it then finds the end. Others start small.
  std::size_t room = announced ? std::min(*announced, kFirstBlock) : std::min(limit, kFirstRead);
  auto out = NewBuffer(room);
  if (!out) return OutOfMemory();
  for (;;) {
    auto ended = FillTo(body, *out, room);
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return std::move(*out);
    char probe[4096];
    auto n = body.Read(probe, sizeof probe);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return std::move(*out);
    const std::size_t size = out->size() + *n;
    if (*n > limit - out->size()) return TooLarge(limit);
    // Doubled, so that the buffer never holds more than twice what has
    // arrived; no further than an announced length still ahead, and never
    // past the limit, so that a large answer takes at most one and a half
    // times the limit while it moves. A fresh string is reserved exactly;
    // growing this one could double its capacity past the limit.
    std::size_t want = std::max(out->size() * 2, size);
    if (announced && *announced >= size) want = std::min(want, *announced);
    room = std::min(limit, want);
    auto grown = NewBuffer(room);
    if (!grown) return OutOfMemory();
    PrepareToFill(grown->data(), size);
    grown->append(*out).append(probe, *n);
    out = std::move(grown);
  }
}

}  // namespace

Result<std::string> ReadAll(BodyReader& body, std::size_t limit) {
  auto read = ReadUpTo(body, limit);
  body.Close();
  return read;
}

Result<std::string> ReadStart(BodyReader& body, std::size_t most) {
  std::string start;
  auto ended = FillTo(body, start, most);
  body.Close();
  if (!ended) return std::unexpected(ended.error());
  return start;
}

}  // namespace tavro::http
