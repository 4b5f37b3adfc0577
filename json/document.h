// Parsing a JSON text whole, leniently: bad UTF-8 becomes U+FFFD rather than
// an error, and the parsed document owns the memory its nodes live in.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "json/node.h"

namespace tavro::json {

// A parsed JSON text and the memory its nodes live in.
class Document {
 public:
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  Node root() const;

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  // Parse, with or without kParsePadding bytes of room after the text.
  friend Result<Document> ParseWithRoom(std::string_view json, bool has_room);
};

// Nesting deeper than this fails the parse. The service's runtime admits
// ten times as much, but a Value is copied, compared, written and destroyed
// recursively, one stack frame or more per level, and a thousand levels stay
// well inside a thread's stack even in sanitizer builds; no answer of the
// service comes near it.
inline constexpr std::size_t kMaxDepth = 1000;

// Parses one JSON value. Bad UTF-8 is replaced byte by byte with U+FFFD,
// integers too large for 64 bits are read as doubles and lone surrogate
// escapes as U+FFFD, as the service's runtime does; the rest of the syntax
// is strict.
Result<Document> Parse(std::string_view json);
// The parser reads up to kParsePadding bytes past the end of a text, whatever
// they hold, so a text it may not read past is copied first. A string with
// that much spare capacity after its text, as the HTTP layer reads every
// answer, is parsed where it lies.
inline constexpr std::size_t kParsePadding = 64;
Result<Document> Parse(const std::string& json);
inline Result<Document> Parse(const char* json) { return Parse(std::string_view(json)); }

}  // namespace tavro::json
