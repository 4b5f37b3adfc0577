// Server-sent events read from an HTTP answer's body as it arrives: the form
// in which a streamable HTTP MCP server may send its answer.
#pragma once

#include <optional>
#include <string>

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
  // An event, its data and the line being read, may hold `longest` bytes:
  // a stream whose data lines never reach the blank line that ends an
  // event must not take all memory.
  EventReader(http::BodyReader& body, std::size_t longest) : body_(body), longest_(longest) {}

  // The next complete event, or nothing at the end of the stream (an event
  // cut off by the end is dropped, as the format wants). An event longer
  // than the bound is the error, and the stream should be dropped.
  Result<std::optional<Event>> Next();

 private:
  // The next line without its line end; nothing at the end of the stream.
  Result<std::optional<std::string>> Line();
  Error TooLarge() const;

  http::BodyReader& body_;
  const std::size_t longest_;
  std::string buffer_;
  std::size_t pos_ = 0;      // where the next line starts
  std::size_t scanned_ = 0;  // no line end before here, from pos_ on
  bool ended_ = false;
  bool skip_lf_ = false;  // the last line ended in "\r"; a "\n" may follow
};

}  // namespace tavro::mcp
