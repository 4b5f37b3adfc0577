#include "json/raw_json.h"

#include <cstring>

#include "base/utf8_rune.h"
#include "json/json_check.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/unescape.h"

namespace tavro::json {

namespace {

// Past the closing quote of the string whose opening quote is at `open`, or
// the end of `text` when it has none. Long strings are common (descriptions,
// results), so the quote is looked for with memchr.
std::size_t StringEnd(std::string_view text, std::size_t open) {
  std::size_t pos = open + 1;
  while (pos < text.size()) {
    const void* quote = std::memchr(text.data() + pos, '"', text.size() - pos);
    if (!quote) break;
    const std::size_t at = static_cast<const char*>(quote) - text.data();
    std::size_t backslashes = 0;
    while (at - backslashes > pos && text[at - backslashes - 1] == '\\') ++backslashes;
    pos = at + 1;
    if (backslashes % 2 == 0) return pos;
  }
  return text.size();
}

// Writes `text` without the blanks between its tokens to `out`, which may
// be where `text` lies: nothing is written ahead of what has been read. The
// number of bytes written.
std::size_t CompactInto(std::string_view text, char* out) {
  std::size_t w = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '"') {
      const std::size_t end = StringEnd(text, i);
      if (out + w != text.data() + i) std::memmove(out + w, text.data() + i, end - i);
      w += end - i;
      i = end;
    } else {
      if (!IsJSONBlank(text[i])) out[w++] = text[i];
      ++i;
    }
  }
  return w;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && IsJSONBlank(text_[pos_])) ++pos_;
  }
  bool At(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  // Nothing but blanks is left.
  bool Done() {
    SkipBlanks();
    return pos_ == text_.size();
  }
  bool Take(char c) {
    if (!At(c)) return false;
    ++pos_;
    return true;
  }

  // One complete value starting at the current position.
  std::string_view Value() {
    const std::size_t start = pos_;
    if (At('"')) {
      SkipString();
    } else if (At('{') || At('[')) {
      SkipNested();
    } else {
      while (pos_ < text_.size() && !IsJSONBlank(text_[pos_]) && text_[pos_] != ',' &&
             text_[pos_] != '}' && text_[pos_] != ']')
        ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  void SkipString() { pos_ = StringEnd(text_, pos_); }
  void SkipNested() {
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        SkipString();
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Hands each member of `object` to `each(key, value)`, the key as its raw
// string with its quotes, in one pass; fails on what is not an object.
template <typename Each>
Status WalkMembers(std::string_view object, Each&& each) {
  Scanner s(object);
  s.SkipBlanks();
  if (!s.Take('{')) return Fail("not a JSON object");
  s.SkipBlanks();
  if (s.Take('}') && s.Done()) return {};
  do {
    s.SkipBlanks();
    const std::string_view key = s.Value();
    if (key.size() < 2 || key.front() != '"' || key.back() != '"') return Fail("not a JSON object");
    s.SkipBlanks();
    if (!s.Take(':')) return Fail("not a JSON object");
    s.SkipBlanks();
    const std::string_view value = s.Value();
    if (value.empty()) return Fail("not a JSON object");
    if (auto st = each(key, value); !st) return st;
    s.SkipBlanks();
  } while (s.Take(','));
  if (!s.Take('}') || !s.Done()) return Fail("not a JSON object");
  return {};
}

// Whether the text between a key's quotes is its name as it stands: no
// escape, and no byte that a string may not hold.
bool IsPlainKey(std::string_view inner) {
  for (unsigned char c : inner)
    if (c == '\\' || c < 0x20) return false;
  return true;
}

}  // namespace

Result<std::vector<RawMember>> ObjectMembers(std::string_view object) {
  std::vector<RawMember> members;
  auto walked = WalkMembers(object, [&](std::string_view key, std::string_view value) -> Status {
    auto decoded = StringValue(key);
    if (!decoded) return Fail("not a JSON object");
    members.push_back({std::move(*decoded), value});
    return {};
  });
  if (!walked) return Fail(walked.error());
  return members;
}

Status PickMembersInto(std::string_view object, std::span<const std::string_view> names,
                       std::span<std::string_view> values) {
  for (auto& v : values) v = {};
  return WalkMembers(object, [&](std::string_view key, std::string_view value) -> Status {
    // Most keys are plain and compared where they lie; the others are
    // decoded, and fail as in ObjectMembers when they are no string.
    std::string_view name = key.substr(1, key.size() - 2);
    std::optional<std::string> decoded;
    if (!IsPlainKey(name)) {
      decoded = StringValue(key);
      if (!decoded) return Fail("not a JSON object");
      name = *decoded;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
      if (values[i].empty() && names[i] == name) values[i] = value;
    return {};
  });
}

Status ForEachElement(std::string_view array,
                      FunctionRef<Status(std::string_view element)> each) {
  Scanner s(array);
  s.SkipBlanks();
  if (!s.Take('[')) return Fail("not a JSON array");
  s.SkipBlanks();
  if (s.Take(']') && s.Done()) return {};
  do {
    s.SkipBlanks();
    const std::string_view element = s.Value();
    if (element.empty()) return Fail("not a JSON array");
    if (auto st = each(element); !st) return st;
    s.SkipBlanks();
  } while (s.Take(','));
  if (!s.Take(']') || !s.Done()) return Fail("not a JSON array");
  return {};
}

Result<std::vector<std::string_view>> ArrayElements(std::string_view array) {
  std::vector<std::string_view> elements;
  auto walked = ForEachElement(array, [&](std::string_view element) -> Status {
    elements.push_back(element);
    return {};
  });
  if (!walked) return Fail(walked.error());
  return elements;
}

std::optional<Document> ParseScalar(std::string_view value) {
  value = TrimJSON(value);
  if (value.empty() || value.front() == '[' || value.front() == '{') return std::nullopt;
  auto doc = Parse(value);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

std::optional<std::string> StringValue(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  // Decoded here rather than by the parser, whose copy of the text and
  // buffers would come to several times a long string and stay with the
  // thread. The parser replaces bad bytes before it reads the escapes, and
  // so does this.
  std::string_view inner = value.substr(1, value.size() - 2);
  std::string repaired;
  if (!IsValidUtf8(inner)) {
    repaired = ReplaceInvalidUtf8(inner);
    inner = repaired;
  }
  std::string text;
  text.reserve(inner.size());
  if (!AppendUnescaped(text, inner, LoneSurrogate::kReplaced)) return std::nullopt;
  return text;
}

std::string_view TrimJSON(std::string_view text) {
  while (!text.empty() && IsJSONBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsJSONBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string CompactJSON(std::string_view text) {
  std::string out;
  out.resize_and_overwrite(text.size(), [text](char* p, std::size_t) { return CompactInto(text, p); });
  return out;
}

void CompactJSONInPlace(std::string& text) { text.resize(CompactInto(text, text.data())); }

std::string Quote(std::string_view s) {
  std::string out;
  AppendQuotedMinimally(out, s);
  return out;
}

}  // namespace tavro::json
