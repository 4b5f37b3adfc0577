#include "json/document.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include <simdjson.h>

#include "base/ascii.h"
#include "base/huge_pages.h"
#include "base/utf8_rune.h"
#include "json/simdjson_lib.h"
#include "json/unescape.h"

namespace tavro::json {

namespace dom = simdjson::dom;

namespace {

using ascii::IsDigit;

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

// A parser's buffers come to some ten times the text it was sized for, and
// on fresh memory every page they touch costs a fault, which for answers of
// megabytes outweighs the parse itself. So each thread keeps the parser of
// its last document for the next parse, unless it grew beyond what is worth
// holding on to between answers.
constexpr std::size_t kKeptParserCapacity = std::size_t{16} << 20;
thread_local std::unique_ptr<dom::parser> spare_parser;

std::unexpected<Error> ParseFailure(simdjson::error_code err) {
  return Fail(std::string("json: ") + SimdjsonErrorMessage(err));
}

// The buffers of a parser sized for megabytes are mostly memory a parse never
// reaches (the tape alone is eight bytes per byte of text), so they are only
// advised, not made present: the part a parse does reach then comes in huge
// pages. The sizes are the least the parser allocates for its capacity.
void AdviseBuffers(dom::parser& p) {
  AdviseHugePages(p.implementation->structural_indexes.get(), p.capacity() * sizeof(std::uint32_t));
}
void AdviseBuffers(dom::document& doc) {
  AdviseHugePages(doc.tape.get(), doc.capacity() * sizeof(std::uint64_t));
  AdviseHugePages(doc.string_buf.get(), doc.capacity() / 3 * 5);
}

Result<std::unique_ptr<dom::parser>> ParserFor(std::size_t size) {
  std::unique_ptr<dom::parser> parser = std::move(spare_parser);
  if (!parser) parser = std::make_unique<dom::parser>();
  dom::parser& p = *parser;
  size = std::max<std::size_t>(size, 64);
  if (p.capacity() < size || p.max_depth() != kMaxDepth) {
    if (auto err = p.allocate(size, kMaxDepth)) return ParseFailure(err);
    AdviseBuffers(p);
  }
  // Sized here, for the advice: the parse would size its document itself.
  if (p.doc.capacity() < size) {
    if (auto err = p.doc.allocate(size)) return ParseFailure(err);
    AdviseBuffers(p.doc);
  }
  return parser;
}

void KeepParser(std::unique_ptr<dom::parser> parser) {
  if (parser && parser->capacity() <= kKeptParserCapacity) spare_parser = std::move(parser);
}

// A text without room after it is parsed from a padded copy, which the parser
// makes and keeps for the next text.
simdjson::simdjson_result<dom::element> ParseText(dom::parser& p, std::string_view text, bool has_room) {
  return p.parse(text.data(), text.size(), /*realloc_if_needed=*/!has_room);
}

}  // namespace

struct Document::Impl {
  std::unique_ptr<dom::parser> parser;
  Tape tape;
  Node root;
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

Node Document::root() const { return impl_->root; }

static_assert(kParsePadding >= simdjson::SIMDJSON_PADDING);

Result<Document> ParseWithRoom(std::string_view json, bool has_room) {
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
  auto parsed = ParseText(p, json, has_room);
  std::string repaired;
  if (parsed.error() && !simdjson::validate_utf8(json.data(), json.size())) {
    repaired = ReplaceInvalidUtf8(json);
    json = repaired;
    parsed = ParseText(p, json, /*has_room=*/false);
  }
  if (parsed.error() == simdjson::NUMBER_ERROR || parsed.error() == simdjson::STRING_ERROR) {
    std::string relaxed;
    if (Relax(json, relaxed)) {
      auto again = ParseText(p, relaxed, /*has_room=*/false);
      if (!again.error()) parsed = again;
    }
  }
  if (parsed.error()) return ParseFailure(parsed.error());
  doc.impl_->root = NodeOf(parsed.value_unsafe(), doc.impl_->tape);
  return doc;
}

Result<Document> Parse(std::string_view json) { return ParseWithRoom(json, /*has_room=*/false); }

Result<Document> Parse(const std::string& json) {
  return ParseWithRoom(json, json.capacity() - json.size() >= kParsePadding);
}

}  // namespace tavro::json
