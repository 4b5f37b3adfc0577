// Server-sent events read from an HTTP answer's body as it arrives: the form
// in which a streamable HTTP MCP server may send its answer. An event may be
// a whole tool result of megabytes, so its data goes from the read block
// straight to the event, never through a copy of its line.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "http/http.h"

namespace tavro::mcp {

struct Event {
  std::string type = "message";
  std::string data;  // the data lines joined with "\n"
  std::string id;
};

class EventReader {
 public:
  // An event's data may hold `longest` bytes, the bound of a message
  // whichever way it comes, and its type and id together kLongestTags: a
  // stream whose data lines never reach the blank line that ends an event
  // must not take all memory. What is not kept (comments, fields the format
  // ignores) costs nothing, however long.
  EventReader(http::BodyReader& body, std::size_t longest);
  static constexpr std::size_t kLongestTags = 4096;

  // The next complete event, or nothing at the end of the stream (an event
  // cut off by the end is dropped, and a byte order mark that opens the
  // stream passed over, as the format wants). An event past its
  // bounds is the error, and the stream should be dropped.
  Result<std::optional<Event>> Next();

 private:
  enum class Field { kName, kData, kType, kId, kIgnored };

  // Passes over the byte order mark that may open the stream, as far as the
  // block goes; bytes that begin one and then part from it are the first
  // line's.
  Status PassByteOrderMark();

  // Takes a piece of the line being read, which holds no line end.
  Status TakeLinePart(std::string_view part);
  // The line being read has ended; the event when it was the blank line
  // after one.
  Result<std::optional<Event>> EndLine();
  // The field named so far begins its value.
  Status StartValue();
  Status Keep(std::string& into, std::string_view bytes);
  Error TooLarge() const;

  http::BodyReader& body_;
  const std::size_t longest_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0, end_ = 0;  // what is left of the block
  bool ended_ = false;
  bool skip_lf_ = false;  // the last line ended in "\r"; a "\n" may follow
  std::size_t mark_ = 0;  // bytes of the opening byte order mark passed; 3 once decided

  // The event being read.
  Event event_;
  std::string type_;  // as the stream named it; empty for "message"
  bool has_data_ = false;

  // The line being read.
  bool line_empty_ = true;
  Field field_ = Field::kName;
  std::string name_;          // the field's name so far
  bool value_start_ = false;  // the next byte may be the blank after the colon
};

}  // namespace tavro::mcp
