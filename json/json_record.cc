#include "json/json_record.h"

#include <iterator>

#include "base/utf8_rune.h"
#include "json/short_bytes.h"

namespace tavro::json {

namespace {

// One character of a member name or key, folded for comparison.
struct Folded {
  char32_t rune;
  int size;
};

Folded FoldAt(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) return {static_cast<char32_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b), 1};
  Rune r = DecodeRune(s);
  if (r.size == 1 && r.value == kReplacementChar) return {char32_t{0x110000} + b, 1};  // a bad byte, as itself
  if (r.value == 0x212A) return {'K', r.size};                                        // Kelvin sign
  if (r.value == 0x017F) return {'S', r.size};                                        // long s
  return {r.value, r.size};
}

// Keys are a few bytes long: compared in place, without a call to memcmp
// per member.
bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

// The field whose key is `member`, searched from `start` round to it; keys
// are unique, so where the search starts changes only its length.
std::size_t FindExact(std::string_view member, const FieldBinding* fields, std::size_t count,
                      std::size_t start) {
  for (std::size_t i = start; i < count; ++i)
    if (SameKey(fields[i].key, member)) return i;
  for (std::size_t i = 0; i < start; ++i)
    if (SameKey(fields[i].key, member)) return i;
  return count;
}

}  // namespace

void WriteRecord(Writer& w, const void* record, const FieldBinding* fields, std::size_t count) {
  w.BeginObject();
  for (std::size_t i = 0; i < count; ++i) {
    const FieldBinding& f = fields[i];
    if (f.omit_empty && f.is_empty(record)) continue;
    w.Key(f.key);
    f.write(w, record);
  }
  w.EndObject();
}

void ReadRecord(Decoder& d, Node n, std::string_view name, void* record, const FieldBinding* fields,
                std::size_t count) {
  if (n.is_null() || !ExpectObject(d, n, name)) return;
  Decoder::Frame frame;
  d.Enter(frame, name);
  // The service writes members in declared order, so the exact search starts
  // after the field matched last: one comparison per member instead of a
  // scan of every field before it.
  std::size_t next = 0;
  MemberCursor members(n);
  for (Member m; !d.failed() && members.Next(m);) {
    std::size_t i = FindExact(m.key, fields, count, next);
    if (i == count) {
      i = 0;
      while (i < count && !KeyFoldEquals(m.key, fields[i].key)) ++i;
    }
    if (i == count) continue;
    frame.field = fields[i].key;
    fields[i].read(d, m.value, record);
    next = i + 1;
  }
  d.Leave(frame);
}

bool KeyFoldEquals(std::string_view member, std::string_view key) {
  while (!member.empty() && !key.empty()) {
    Folded a = FoldAt(member), b = FoldAt(key);
    if (a.rune != b.rune) return false;
    member.remove_prefix(a.size);
    key.remove_prefix(b.size);
  }
  return member.empty() && key.empty();
}

}  // namespace tavro::json
