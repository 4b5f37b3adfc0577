#include "pelk/sse.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "base/huge_pages.h"

namespace tavro::mcp {

namespace {

constexpr std::size_t kBlock = 65536;
// No field that is kept has a longer name.
constexpr std::size_t kLongestName = 5;
// U+FEFF, which a stream may open with and which is not its text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first line end in [p, end), or `end`.
const char* LineEnd(const char* p, const char* end) {
  const void* lf = std::memchr(p, '\n', end - p);
  const char* stop = lf ? static_cast<const char*>(lf) : end;
  const void* cr = std::memchr(p, '\r', stop - p);
  return cr ? static_cast<const char*>(cr) : stop;
}

// Reserves room for `size` bytes; false when the memory cannot be had.
bool Reserve(std::string& data, std::size_t size) {
  try {
    data.reserve(size);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Makes room in `data` for `more` bytes; false when the memory cannot be
// had. A string grows by doubling, and each doubling holds the old copy and
// the new one at once: an event of megabytes would cost up to twice its
// size. Past a large block the room of the whole bound is reserved at once
// instead, when it can be; its pages are only taken as the data fills them,
// and the data is not copied again.
bool MakeRoom(std::string& data, std::size_t more, std::size_t longest) {
  const std::size_t want = data.size() + more;
  if (want <= data.capacity()) return true;
  if (want > kLargeBlock && Reserve(data, std::max(want, longest))) {
    AdviseHugePages(data.data(), data.capacity());
    return true;
  }
  return Reserve(data, want);
}

}  // namespace

EventReader::EventReader(http::BodyReader& body, std::size_t longest)
    : body_(body), longest_(longest), block_(new char[kBlock]) {}

Error EventReader::TooLarge() const {
  return Error("event too large: more than " + http::SizeText(longest_));
}

// The data is the message, and is held to the bound that a message in a
// plain answer is held to, byte for byte; the name and the id, which only
// label it, have a small bound of their own.
Status EventReader::Keep(std::string& into, std::string_view bytes) {
  if (&into == &event_.data) {
    if (bytes.size() > longest_ - into.size()) return Fail(TooLarge());
    if (!MakeRoom(into, bytes.size(), longest_)) return Fail("out of memory");
  } else if (bytes.size() + type_.size() + event_.id.size() > kLongestTags) {
    return Fail("event name and id too long: more than " + http::SizeText(kLongestTags));
  }
  into.append(bytes);
  return {};
}

Status EventReader::StartValue() {
  if (name_ == "data") {
    field_ = Field::kData;
    if (has_data_)
      if (auto st = Keep(event_.data, "\n"); !st) return st;
    has_data_ = true;
  } else if (name_ == "event") {
    field_ = Field::kType;
    type_.clear();
  } else if (name_ == "id") {
    field_ = Field::kId;
    event_.id.clear();
  } else {
    field_ = Field::kIgnored;
  }
  value_start_ = true;
  return {};
}

Status EventReader::TakeLinePart(std::string_view part) {
  if (part.empty()) return {};
  line_empty_ = false;
  if (field_ == Field::kName) {
    const std::size_t colon = part.find(':');
    const std::string_view name = part.substr(0, colon);
    // A name too long for any field that is kept needs no keeping.
    if (name_.size() + name.size() > kLongestName) {
      field_ = Field::kIgnored;
      return {};
    }
    name_ += name;
    if (colon == std::string_view::npos) return {};
    if (auto st = StartValue(); !st) return st;
    part.remove_prefix(colon + 1);
  }
  if (field_ == Field::kIgnored || part.empty()) return {};
  if (value_start_) {
    value_start_ = false;
    if (part.front() == ' ') part.remove_prefix(1);
  }
  switch (field_) {
    case Field::kData: return Keep(event_.data, part);
    case Field::kType: return Keep(type_, part);
    case Field::kId: return Keep(event_.id, part);
    default: return {};
  }
}

Result<std::optional<Event>> EventReader::EndLine() {
  const bool blank = line_empty_;
  // A line without a colon names a field with an empty value.
  Status st = field_ == Field::kName && !blank ? StartValue() : Status{};
  line_empty_ = true;
  field_ = Field::kName;
  name_.clear();
  value_start_ = false;
  if (!st) return Fail(st.error());
  if (!blank) return std::nullopt;
  Event event = std::exchange(event_, Event{});
  if (!type_.empty()) event.type = std::exchange(type_, {});
  if (!std::exchange(has_data_, false)) return std::nullopt;
  return event;
}

Status EventReader::PassByteOrderMark() {
  const char* block = block_.get();
  while (pos_ < end_ && mark_ < kByteOrderMark.size() && block[pos_] == kByteOrderMark[mark_]) {
    ++pos_;
    ++mark_;
  }
  if (pos_ == end_ || mark_ == kByteOrderMark.size()) return {};
  return TakeLinePart(kByteOrderMark.substr(0, std::exchange(mark_, kByteOrderMark.size())));
}

Result<std::optional<Event>> EventReader::Next() {
  while (true) {
    if (pos_ == end_) {
      if (ended_) return std::nullopt;
      auto n = body_.Read(block_.get(), kBlock);
      if (!n) return Fail(n.error());
      pos_ = 0;
      end_ = *n;
      ended_ = *n == 0;
      continue;
    }
    if (mark_ < kByteOrderMark.size()) {
      if (auto st = PassByteOrderMark(); !st) return Fail(st.error());
      continue;
    }
    const char* at = block_.get() + pos_;
    if (std::exchange(skip_lf_, false) && *at == '\n') {
      ++pos_;
      continue;
    }
    const char* stop = LineEnd(at, block_.get() + end_);
    if (auto st = TakeLinePart(std::string_view(at, stop - at)); !st) return Fail(st.error());
    pos_ = stop - block_.get();
    if (pos_ == end_) continue;
    skip_lf_ = *stop == '\r';
    ++pos_;
    auto event = EndLine();
    if (!event || *event) return event;
  }
}

}  // namespace tavro::mcp
