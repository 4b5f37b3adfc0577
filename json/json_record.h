// Binding records to JSON through a table of fields. A record is a plain
// struct plus one RecordInfo specialisation that names it and lists its
// fields in declared order, one line per field:
//
//   template <> struct tavro::json::RecordInfo<Label> {
//     static constexpr std::string_view kName = "Label";
//     static constexpr json::FieldBinding kFields[] = {
//         json::Field<&Label::Color>("color"),
//         json::Field<&Label::Group>("group", json::kOmitEmpty),
//     };
//   };
//
// How a field is written follows from its type and marker: a plain field is
// always written (a list or table never filled as null); std::optional is
// written as null when absent; std::optional with kOmitEmpty is left out when
// absent and written when present, even as false, 0 or ""; a plain field with
// kOmitEmpty is left out when false, 0, "", or an empty list, table or byte
// content. Decoding matches member names exactly, else without regard to
// case, and ignores members the record lacks.
//
// Hundreds of records are bound this way, so the per-record templates only
// fill a table of plain function pointers; walking records is ordinary code.
#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "base/huge_pages.h"
#include "json/json_reader.h"
#include "json/json_types.h"
#include "json/json_writer.h"

namespace tavro::json {

// Specialised once per record type.
template <class T>
struct RecordInfo;

struct OmitEmptyMarker {};
inline constexpr OmitEmptyMarker kOmitEmpty{};

// One field of a record; the functions take the record's address.
struct FieldBinding {
  std::string_view key;
  bool omit_empty;
  void (*write)(Writer& w, const void* record);
  bool (*is_empty)(const void* record);
  void (*read)(Decoder& d, Node n, void* record);
};

template <class T>
concept Record = requires {
  { RecordInfo<T>::kName } -> std::convertible_to<std::string_view>;
  { std::data(RecordInfo<T>::kFields) } -> std::convertible_to<const FieldBinding*>;
};

// Writes the fields of `record` as one object.
void WriteRecord(Writer& w, const void* record, const FieldBinding* fields, std::size_t count);
// Reads object `n` into `record`: each member goes to the field whose key it
// matches exactly or, failing that, without regard to case. Null leaves the
// record unchanged.
void ReadRecord(Decoder& d, Node n, std::string_view name, void* record, const FieldBinding* fields,
                std::size_t count);
// Whether a member name matches a field key without regard to case, with the
// service runtime's folding: ASCII letters, and the Kelvin sign and long s
// that fold to "k" and "s".
bool KeyFoldEquals(std::string_view member, std::string_view key);

// Encoding, decoding and the emptiness test per C++ type. The primary
// template serves the leaf types declared beside WriteValue and ReadValue.
template <class T>
struct Codec {
  static void Write(Writer& w, const T& v) { WriteValue(w, v); }
  static void Read(Decoder& d, Node n, T& v) { ReadValue(d, n, v); }
  static bool IsEmpty(const T& v) { return IsEmptyValue(v); }
};

template <class T>
struct Codec<std::optional<T>> {
  static void Write(Writer& w, const std::optional<T>& v) {
    if (v)
      Codec<T>::Write(w, *v);
    else
      w.Null();
  }
  static void Read(Decoder& d, Node n, std::optional<T>& v) {
    if (n.is_null()) {
      v.reset();
      return;
    }
    if (!v) v.emplace();
    Codec<T>::Read(d, n, *v);
  }
  static bool IsEmpty(const std::optional<T>& v) { return !v; }
};

template <class T>
struct Codec<List<T>> {
  static void Write(Writer& w, const List<T>& v) {
    if (!v.filled()) return w.Null();
    w.BeginArray();
    for (const T& item : v) Codec<T>::Write(w, item);
    w.EndArray();
  }
  static void Read(Decoder& d, Node n, List<T>& v) {
    if (n.is_null()) return v.reset();
    if (!ExpectArray(d, n, "list")) return;
    auto& items = v.fill();
    items.clear();
    items.reserve(n.size());
    // Every element is written, so a large list is made present at once (in
    // huge pages from megabytes up) rather than trapping page by page as it
    // fills.
    PrepareToFill(items.data(), n.size() * sizeof(T));
    // Filled in place: moving a large record costs as much as filling it.
    ElementCursor elements(n);
    for (Node e; !d.failed() && elements.Next(e);) Codec<T>::Read(d, e, items.emplace_back());
  }
  static bool IsEmpty(const List<T>& v) { return v.empty(); }
};

// Decoding into a filled table adds to it, as the service's clients do.
template <class T>
struct Codec<Table<T>> {
  static void Write(Writer& w, const Table<T>& v) {
    if (!v.filled()) return w.Null();
    w.BeginObject();
    for (const auto& [key, item] : v) {
      w.Key(key);
      Codec<T>::Write(w, item);
    }
    w.EndObject();
  }
  static void Read(Decoder& d, Node n, Table<T>& v) {
    if (n.is_null()) return v.reset();
    if (!ExpectObject(d, n, "table")) return;
    auto& items = v.fill();
    // Each value is decoded in place over a fresh one, found or added with
    // one search: building it aside and moving it in cost as much again.
    MemberCursor members(n);
    for (Member m; !d.failed() && members.Next(m);) {
      auto it = items.lower_bound(m.key);
      if (it == items.end() || it->first != m.key)
        it = items.emplace_hint(it, std::string(m.key), T{});
      else
        it->second = T{};
      Codec<T>::Read(d, m.value, it->second);
    }
  }
  static bool IsEmpty(const Table<T>& v) { return v.empty(); }
};

template <Record T>
struct Codec<T> {
  using Info = RecordInfo<T>;
  static void Write(Writer& w, const T& v) {
    WriteRecord(w, &v, std::data(Info::kFields), std::size(Info::kFields));
  }
  static void Read(Decoder& d, Node n, T& v) {
    ReadRecord(d, n, Info::kName, &v, std::data(Info::kFields), std::size(Info::kFields));
  }
  static bool IsEmpty(const T&) { return false; }
};

template <class M>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
  using Record = R;
  using Type = M;
};

// Out of line, so that the many field thunks below share one copy of each
// type's codec instead of inlining it into every field of every record.
template <class M>
[[gnu::noinline]] void WriteMember(Writer& w, const M& m) {
  Codec<M>::Write(w, m);
}
template <class M>
[[gnu::noinline]] void ReadMember(Decoder& d, Node n, M& m) {
  Codec<M>::Read(d, n, m);
}

template <auto Member>
struct FieldAccess {
  using R = typename MemberOf<decltype(Member)>::Record;
  using M = typename MemberOf<decltype(Member)>::Type;
  static void Write(Writer& w, const void* r) { WriteMember(w, static_cast<const R*>(r)->*Member); }
  static bool IsEmpty(const void* r) { return Codec<M>::IsEmpty(static_cast<const R*>(r)->*Member); }
  static void Read(Decoder& d, Node n, void* r) { ReadMember(d, n, static_cast<R*>(r)->*Member); }
};

template <auto Member>
constexpr FieldBinding Field(std::string_view key) {
  using A = FieldAccess<Member>;
  return {key, false, &A::Write, &A::IsEmpty, &A::Read};
}

template <auto Member>
constexpr FieldBinding Field(std::string_view key, OmitEmptyMarker) {
  using A = FieldAccess<Member>;
  return {key, true, &A::Write, &A::IsEmpty, &A::Read};
}

// Writes `value` inside a document being built, e.g. a record as one member
// of an object of the caller's own.
template <class T>
void Write(Writer& w, const T& value) {
  Codec<T>::Write(w, value);
}

// `value` as compact JSON, or the first failure (an e-mail address that does
// not parse, a date-time outside what RFC 3339 can write, a number in a
// Value that is not finite).
template <class T>
Result<std::string> Encode(const T& value) {
  Writer w;
  Codec<T>::Write(w, value);
  return std::move(w).Finish();
}

// Decodes into `out`, keeping what the JSON does not mention.
template <class T>
Status Decode(Node node, T& out) {
  Decoder d;
  Codec<T>::Read(d, node, out);
  return std::move(d).Finish();
}

template <class T>
Status Decode(const simdjson::dom::element& element, T& out) {
  Tape tape;
  return Decode(NodeOf(element, tape), out);
}

// A document just parsed, or why it could not be.
template <class T>
Status DecodeParsed(const Result<Document>& doc, T& out) {
  if (!doc) return Fail(doc.error());
  return Decode(doc->root(), out);
}

template <class T>
Status Decode(std::string_view json, T& out) {
  return DecodeParsed(Parse(json), out);
}

// Parsed in place when the string has room after its text (see Parse).
template <class T>
Status Decode(const std::string& json, T& out) {
  return DecodeParsed(Parse(json), out);
}

template <class T>
Status Decode(const char* json, T& out) {
  return Decode(std::string_view(json), out);
}

}  // namespace tavro::json
