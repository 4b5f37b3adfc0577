/*
 * Defines the members of NullableTime for the four kinds instantiated below; K gives the name, the
 * default pattern, the parser and whether text can be scanned. valid false stands for null. Text
 * and scanned strings go through fromText, and so through K.parse. JSON accepts null, a string, or
 * an object whose "Time" is a string and whose "Valid" is a boolean.
 */
#include "pelk/dttm/nullable.h"

#include <optional>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace tavro::pelk::dttm {

namespace {

using JsonKind = json::Node::Kind;

// Names a JSON kind for error messages, and the three numeric kinds all read "number".
std::string_view KindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::kNull:
      return "null";
    case JsonKind::kBool:
      return "boolean";
    case JsonKind::kInt64:
    case JsonKind::kUint64:
    case JsonKind::kDouble:
      return "number";
    case JsonKind::kString:
      return "string";
    case JsonKind::kArray:
      return "array";
    case JsonKind::kObject:
      return "object";
  }
  return "value";
}

// The JSON string's text between its quotes, as it was written. `json` has
// parsed as one string, so its first and last quotes enclose it.
std::string_view Unquoted(std::string_view json) {
  // Only the text between the outermost quotes is kept; escape sequences stay as written and are
  // not decoded.
  const std::size_t open = json.find('"');
  const std::size_t close = json.rfind('"');
  return json.substr(open + 1, close - open - 1);
}

}  // namespace

template <const Kind& K>
std::string NullableTime<K>::String() const {
  // A null value gives the empty string.
  return valid ? LongForm(time) : std::string();
}

template <const Kind& K>
std::string NullableTime<K>::ToText(DtFormat pattern) const {
  if (!valid) return {};
  // An empty pattern means the kind's own pattern.
  return DateFormat(pattern.empty() ? K.pattern : pattern, time);
}

template <const Kind& K>
std::string NullableTime<K>::MarshalJSON() const {
  if (!valid) return "null";
  std::string out;
  json::AppendQuoted(out, DateFormat(K.pattern, time));
  return out;
}

template <const Kind& K>
std::string NullableTime<K>::MarshalText() const {
  // Null becomes the text "null", which fromText reads back as null.
  return valid ? DateFormat(K.pattern, time) : "null";
}

template <const Kind& K>
Status NullableTime<K>::fromText(std::string_view text) {
  // Both empty text and "null" read as null.
  if (text.empty() || text == "null") {
    Clear();
    return {};
  }
  auto t = K.parse(text);
  if (!t) {
    // A failed parse leaves the value null rather than keeping the old value.
    Clear();
    return Fail(t.error());
  }
  time = *t;
  valid = true;
  return {};
}

template <const Kind& K>
Status NullableTime<K>::UnmarshalText(std::string_view text) {
  return fromText(text);
}

template <const Kind& K>
Status NullableTime<K>::UnmarshalJSON(std::string_view text) {
  auto doc = json::Parse(text);
  if (!doc) return Fail(doc.error());
  const json::Node root = doc->root();
  switch (root.kind()) {
    case JsonKind::kNull:
      Clear();
      return {};
    case JsonKind::kString:
      // The string's raw text between its quotes, undecoded, is parsed by the kind's parser.
      return fromText(Unquoted(text));
    case JsonKind::kObject: {
      // As a decoded table would have them: the last of repeated members.
      std::optional<json::Node> time_member, valid_member;
      root.ForEachMember([&](std::string_view key, json::Node value) {
        if (key == "Time") time_member = value;
        if (key == "Valid") valid_member = value;
        return true;
      });
      const bool time_ok = time_member && time_member->kind() == JsonKind::kString;
      const bool valid_ok = valid_member && valid_member->kind() == JsonKind::kBool;
      // On this error the current value is left as it was. A missing member is reported as
      // "nothing".
      if (!time_ok || !valid_ok) {
        auto found = [](const std::optional<json::Node>& n) {
          return n ? std::string(KindName(n->kind())) : std::string("nothing");
        };
        return Fail("json: unmarshalling object into " + std::string(K.name) +
                    " requires key \"Time\" to be a string and key \"Valid\" to be a boolean; "
                    "found " +
                    found(time_member) + " and " + found(valid_member) + ", respectively");
      }
      // The "Time" member is parsed with ParseDateTime, not with the kind's parser.
      auto t = tavro::ParseDateTime(time_member->GetString());
      time = t ? *t : Instant{};
      valid = valid_member->GetBool();
      if (!t) return Fail(t.error());
      return {};
    }
    // A number, boolean or array clears the value and fails.
    default:
      Clear();
      return Fail("json: cannot unmarshal " + std::string(KindName(root.kind())) + " into " +
                  std::string(K.name));
  }
}

template <const Kind& K>
Status NullableTime<K>::Scan(const DriverValue& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) {
    Clear();
    return {};
  }
  // A driver time is taken as it is, in its own zone.
  if (const Instant* t = std::get_if<Instant>(&value)) {
    time = *t;
    valid = true;
    return {};
  }
  // Text is accepted only for kinds whose scans_text is set, and it goes through fromText, so ""
  // and "null" read as null.
  if constexpr (K.scans_text) {
    if (const std::string* text = std::get_if<std::string>(&value)) return fromText(*text);
  }
  Clear();
  // For example "cannot scan int64 (42) into " followed by the kind's name.
  return Fail("cannot scan " + Describe(value) + " into " + std::string(K.name));
}

// The member templates are defined in this file, so each of the four kinds is instantiated here.
template class NullableTime<kDate>;
template class NullableTime<kDateTime>;
template class NullableTime<kDateTimeSecond>;
template class NullableTime<kTime>;

}  // namespace tavro::pelk::dttm
