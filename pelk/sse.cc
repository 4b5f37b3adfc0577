#include "pelk/sse.h"

#include <algorithm>
#include <string_view>

namespace tavro::mcp {

Error EventReader::TooLarge() const {
  return Error("event too large: more than " + http::SizeText(longest_));
}

Result<std::optional<std::string>> EventReader::Line() {
  while (true) {
    if (skip_lf_ && pos_ < buffer_.size()) {
      if (buffer_[pos_] == '\n') ++pos_;
      skip_lf_ = false;
    }
    // A line of megabytes arrives in many reads; each looks only at what is
    // new, so reading it stays linear.
    const std::size_t end = buffer_.find_first_of("\r\n", std::max(pos_, scanned_));
    if (end != std::string::npos) {
      std::string line = buffer_.substr(pos_, end - pos_);
      skip_lf_ = buffer_[end] == '\r';
      pos_ = scanned_ = end + 1;
      return line;
    }
    scanned_ = buffer_.size();
    if (ended_) return std::nullopt;
    if (buffer_.size() - pos_ > longest_) return Fail(TooLarge());
    buffer_.erase(0, pos_);
    scanned_ -= pos_;
    pos_ = 0;
    char chunk[65536];
    auto n = body_.Read(chunk, sizeof chunk);
    if (!n) return Fail(n.error());
    if (*n == 0) ended_ = true;
    buffer_.append(chunk, *n);
  }
}

Result<std::optional<Event>> EventReader::Next() {
  Event event;
  bool has_data = false;
  while (true) {
    auto line = Line();
    if (!line) return Fail(line.error());
    if (!*line) return std::nullopt;
    std::string_view text = **line;
    if (text.empty()) {
      if (has_data) return event;
      event = Event{};
      continue;
    }
    if (text.front() == ':') continue;
    const std::size_t colon = text.find(':');
    std::string_view field = text.substr(0, colon);
    std::string_view value;
    if (colon != std::string_view::npos) {
      value = text.substr(colon + 1);
      if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    }
    if (field == "data") {
      if (event.data.size() + value.size() + has_data > longest_) return Fail(TooLarge());
      if (has_data) event.data += '\n';
      event.data += value;
      has_data = true;
    } else if (field == "event") {
      event.type = value.empty() ? "message" : std::string(value);
    } else if (field == "id") {
      event.id = value;
    }
  }
}

}  // namespace tavro::mcp
