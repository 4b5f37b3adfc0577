#include "json/json_reader.h"

#include <array>
#include <charconv>
#include <cstring>

#include <simdjson.h>

#include "base/ascii.h"
#include "base/utf8_rune.h"
#include "json/simdjson_lib.h"

namespace tavro::json {

namespace dom = simdjson::dom;

namespace {

dom::element ElementOf(const Node& n) {
  dom::element e;
  n.CopyTo(e);
  return e;
}

using ascii::IsDigit;

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the "\uXXXX" escape at `i`, or -1.
long EscapedUnit(std::string_view s, std::size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    int h = HexValue(s[k]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

bool IsHighSurrogate(long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(long u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool FitsInteger(std::string_view token) {
  std::int64_t i;
  std::uint64_t u;
  const char* end = token.data() + token.size();
  auto r = std::from_chars(token.data(), end, i);
  if (r.ec == std::errc() && r.ptr == end) return true;
  r = std::from_chars(token.data(), end, u);
  return r.ec == std::errc() && r.ptr == end;
}

// Rewrites what the parser refuses but the service's runtime reads: integers
// beyond 64 bits become fractions (read as doubles), and surrogate escapes
// that do not form a pair become "\ufffd". False when nothing changed.
bool Relax(std::string_view json, std::string& out) {
  bool changed = false;
  out.reserve(json.size() + 16);
  std::size_t i = 0;
  while (i < json.size()) {
    const char c = json[i];
    if (c == '"') {
      out += c;
      ++i;
      while (i < json.size()) {
        const char s = json[i];
        if (s == '"') {
          out += s;
          ++i;
          break;
        }
        if (s != '\\' || i + 1 >= json.size()) {
          out += s;
          ++i;
          continue;
        }
        long unit = EscapedUnit(json, i);
        if (unit < 0) {
          out.append(json, i, 2);
          i += 2;
        } else if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedUnit(json, i + 6))) {
          out.append(json, i, 12);
          i += 12;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
          out += "\\ufffd";
          i += 6;
          changed = true;
        } else {
          out.append(json, i, 6);
          i += 6;
        }
      }
      continue;
    }
    if (c == '-' || IsDigit(c)) {
      std::size_t j = i + 1;
      bool integer = true;
      for (; j < json.size(); ++j) {
        const char t = json[j];
        if (IsDigit(t)) continue;
        if (t != '.' && t != 'e' && t != 'E' && t != '+' && t != '-') break;
        integer = false;
      }
      std::string_view token = json.substr(i, j - i);
      out += token;
      if (integer && token != "-" && !FitsInteger(token)) {
        out += ".0";
        changed = true;
      }
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return changed;
}

// Node kinds by the parser's type letter. A table and not a switch: the
// kinds of a record's members follow no pattern a branch predictor could
// learn, and a mispredicted jump per member was a good part of binding.
constexpr auto kKindByType = [] {
  std::array<Node::Kind, 256> kinds{};
  kinds.fill(Node::Kind::kNull);
  kinds[static_cast<unsigned char>(dom::element_type::ARRAY)] = Node::Kind::kArray;
  kinds[static_cast<unsigned char>(dom::element_type::OBJECT)] = Node::Kind::kObject;
  kinds[static_cast<unsigned char>(dom::element_type::INT64)] = Node::Kind::kInt64;
  kinds[static_cast<unsigned char>(dom::element_type::UINT64)] = Node::Kind::kUint64;
  kinds[static_cast<unsigned char>(dom::element_type::DOUBLE)] = Node::Kind::kDouble;
  kinds[static_cast<unsigned char>(dom::element_type::STRING)] = Node::Kind::kString;
  kinds[static_cast<unsigned char>(dom::element_type::BOOL)] = Node::Kind::kBool;
  return kinds;
}();

Node::Kind KindOf(const dom::element& e) {
  return kKindByType[static_cast<unsigned char>(e.type())];
}

}  // namespace

Node::Node(const dom::element& e) : kind_(KindOf(e)) {
  static_assert(sizeof(dom::element) == sizeof raw_ && std::is_trivially_copyable_v<dom::element>);
  std::memcpy(raw_, &e, sizeof raw_);
}

void Node::CopyTo(dom::element& e) const { std::memcpy(&e, raw_, sizeof raw_); }

bool Node::GetBool() const { return ElementOf(*this).get_bool().value_unsafe(); }
std::int64_t Node::GetInt64() const { return ElementOf(*this).get_int64().value_unsafe(); }
std::uint64_t Node::GetUint64() const { return ElementOf(*this).get_uint64().value_unsafe(); }
double Node::GetDouble() const { return ElementOf(*this).get_double().value_unsafe(); }
std::string_view Node::GetString() const { return ElementOf(*this).get_string().value_unsafe(); }

bool Node::ForEachElement(FunctionRef<bool(Node)> fn) const {
  dom::array array = ElementOf(*this).get_array().value_unsafe();
  for (dom::element e : array)
    if (!fn(Node(e))) return false;
  return true;
}

bool Node::ForEachMember(FunctionRef<bool(std::string_view, Node)> fn) const {
  dom::object object = ElementOf(*this).get_object().value_unsafe();
  for (dom::key_value_pair m : object)
    if (!fn(m.key, Node(m.value))) return false;
  return true;
}

namespace {

// The parser's own layout, which its element and object types wrap: a tape
// of 64-bit words, the top byte of each its type letter. An object's start
// word gives the index just past its end; a key is a string word followed by
// its value's first word; a nested array or object's start word gives the
// index past its end too, so members are walked without descending.
constexpr std::uint64_t kPayloadMask = (std::uint64_t{1} << 56) - 1;

std::uint64_t TapeWord(const dom::document* doc, std::size_t i) { return doc->tape[i]; }

std::string_view TapeString(const dom::document* doc, std::size_t i) {
  const std::uint8_t* p = doc->string_buf.get() + (TapeWord(doc, i) & kPayloadMask);
  std::uint32_t length;
  std::memcpy(&length, p, sizeof length);
  return {reinterpret_cast<const char*>(p + sizeof length), length};
}

// Words a value takes by its type letter: a number's is in the next word;
// 0 for an array or object, whose word says where it ends. A table for the
// same reason as kKindByType.
constexpr auto kValueWords = [] {
  std::array<std::uint8_t, 256> words{};
  words.fill(1);
  for (char c : {'l', 'u', 'd'}) words[static_cast<unsigned char>(c)] = 2;
  for (char c : {'[', '{'}) words[static_cast<unsigned char>(c)] = 0;
  return words;
}();

std::size_t AfterValue(const dom::document* doc, std::size_t i) {
  const std::uint64_t word = TapeWord(doc, i);
  const std::size_t words = kValueWords[word >> 56];
  return words ? i + words : static_cast<std::uint32_t>(word);
}

dom::element ElementAt(const dom::document* doc, std::size_t i) {
  // The element type is a document pointer and a tape index, and nothing more.
  struct Raw {
    const dom::document* doc;
    std::size_t index;
  } raw{doc, i};
  static_assert(sizeof(Raw) == sizeof(dom::element));
  dom::element e;
  std::memcpy(static_cast<void*>(&e), &raw, sizeof raw);
  return e;
}

}  // namespace

MemberCursor::MemberCursor(Node object) {
  struct Raw {
    const dom::document* doc;
    std::size_t index;
  } raw;
  const dom::element e = ElementOf(object);
  std::memcpy(&raw, static_cast<const void*>(&e), sizeof raw);
  doc_ = raw.doc;
  index_ = raw.index + 1;
  end_ = static_cast<std::uint32_t>(TapeWord(raw.doc, raw.index)) - 1;
}

std::size_t MemberCursor::Next(Member* out, std::size_t n) {
  const auto* doc = static_cast<const dom::document*>(doc_);
  std::size_t k = 0;
  for (; k < n && index_ < end_; ++k) {
    out[k].key = TapeString(doc, index_);
    out[k].value = Node(ElementAt(doc, index_ + 1));
    index_ = AfterValue(doc, index_ + 1);
  }
  return k;
}

std::size_t Node::size() const {
  dom::element e = ElementOf(*this);
  if (e.is_array()) return e.get_array().value_unsafe().size();
  if (e.is_object()) return e.get_object().value_unsafe().size();
  return 0;
}

namespace {

// A parser's buffers come to some ten times the text it was sized for, and
// on fresh memory every page they touch costs a fault, which for answers of
// megabytes outweighs the parse itself. So each thread keeps the parser of
// its last document for the next parse, unless it grew beyond what is worth
// holding on to between answers.
constexpr std::size_t kKeptParserCapacity = std::size_t{16} << 20;
thread_local std::unique_ptr<dom::parser> spare_parser;

Result<std::unique_ptr<dom::parser>> ParserFor(std::size_t size) {
  std::unique_ptr<dom::parser> parser = std::move(spare_parser);
  if (!parser) parser = std::make_unique<dom::parser>();
  if (parser->capacity() < size || parser->max_depth() != kMaxDepth) {
    if (auto err = parser->allocate(std::max<std::size_t>(size, 64), kMaxDepth))
      return Fail(std::string("json: ") + SimdjsonErrorMessage(err));
  }
  return parser;
}

void KeepParser(std::unique_ptr<dom::parser> parser) {
  if (parser && parser->capacity() <= kKeptParserCapacity) spare_parser = std::move(parser);
}

}  // namespace

struct Document::Impl {
  std::unique_ptr<dom::parser> parser;
  dom::element root;
};

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&& other) noexcept {
  if (this == &other) return *this;
  if (impl_) KeepParser(std::move(impl_->parser));
  impl_ = std::move(other.impl_);
  return *this;
}
Document::~Document() {
  if (impl_) KeepParser(std::move(impl_->parser));
}

Node Document::root() const { return Node(impl_->root); }

Result<Document> Parse(std::string_view json) {
  if (auto loaded = LoadSimdjson(); !loaded) return std::unexpected(loaded.error());
  auto parser = ParserFor(json.size());
  if (!parser) return std::unexpected(parser.error());
  auto impl = std::make_unique<Document::Impl>();
  impl->parser = std::move(*parser);
  dom::parser& p = *impl->parser;
  Document doc(std::move(impl));  // gives the parser back on every way out
  // The parse checks UTF-8 itself, so a text is looked at for bad bytes only
  // when it fails, rather than in a pass of its own before every parse; it
  // is then parsed as before, with the bad bytes replaced.
  auto parsed = p.parse(json.data(), json.size());
  std::string repaired;
  if (parsed.error() && !simdjson::validate_utf8(json.data(), json.size())) {
    repaired = ReplaceInvalidUtf8(json);
    json = repaired;
    parsed = p.parse(json.data(), json.size());
  }
  if (parsed.error() == simdjson::NUMBER_ERROR || parsed.error() == simdjson::STRING_ERROR) {
    std::string relaxed;
    if (Relax(json, relaxed)) {
      auto again = p.parse(relaxed.data(), relaxed.size());
      if (!again.error()) parsed = again;
    }
  }
  if (parsed.error()) return Fail(std::string("json: ") + SimdjsonErrorMessage(parsed.error()));
  doc.impl_->root = parsed.value_unsafe();
  return doc;
}

}  // namespace tavro::json
