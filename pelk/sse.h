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
  explicit EventReader(http::BodyReader& body) : body_(body) {}

  // The next complete event, or nothing at the end of the stream (an event
  // cut off by the end is dropped, as the format wants).
  Result<std::optional<Event>> Next();

 private:
  // The next line without its line end; nothing at the end of the stream.
  Result<std::optional<std::string>> Line();

  http::BodyReader& body_;
  std::string buffer_;
  std::size_t pos_ = 0;      // where the next line starts
  std::size_t scanned_ = 0;  // no line end before here, from pos_ on
  bool ended_ = false;
  bool skip_lf_ = false;  // the last line ended in "\r"; a "\n" may follow
};

}  // namespace tavro::mcp
