/*
 * Holds the API definition's constant texts: a table that pairs each built-in type name with its
 * compact JSON Schema, the JSON reference to the shared error answer, and regular-expression
 * patterns that are handed out as plain strings for callers to compile. BuiltinSchema looks a
 * schema up by scanning the table for an exact name.
 */
#include "pelk/apidef/tables.h"

namespace tavro::pelk::apidef {

namespace {

// Each pattern is written once more inside the schemas, escaped for JSON;
// the tests hold the two forms together.
constexpr BuiltinType kBuiltinTypes[] = {
    {"time", R"({"type":"string","format":"date-time"})"},
    {"raw json", R"({})"},
    {"ksuid", R"({"type":"string","minLength":27,"maxLength":27})"},
    {"decimal", R"({"type":"string","format":"decimal","pattern":"^-?\\d+(\\.\\d+)?$"})"},
    {"nullable decimal",
     R"({"type":["string","null"],"format":"decimal","pattern":"^-?\\d+(\\.\\d+)?$"})"},
    {"nullable text", R"({"type":["string","null"]})"},
    {"nullable int64", R"({"type":["integer","null"]})"},
    {"nullable int32", R"({"type":["integer","null"]})"},
    {"nullable int16", R"({"type":["integer","null"]})"},
    {"nullable byte", R"({"type":["integer","null"]})"},
    {"nullable float64", R"({"type":["number","null"]})"},
    {"nullable bool", R"({"type":["boolean","null"]})"},
    {"nullable time", R"({"type":["string","null"],"format":"date-time"})"},
    {"dttm.Date", R"({"type":["string","null"],"format":"date"})"},
    {"dttm.DateTime",
     R"({"type":["string","null"],"pattern":"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$"})"},
    {"dttm.DateTimeSecond",
     R"({"type":["string","null"],"pattern":"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"})"},
    // Hours and minutes only, although Time writes seconds too: kept as the
    // definition has it.
    {"dttm.Time", R"({"type":["string","null"],"pattern":"^\\d{2}:\\d{2}$"})"},
};
// Holds the table to the 17 types that the header states, so changing it breaks the build until
// both agree.
static_assert(std::size(kBuiltinTypes) == 17);

}  // namespace

std::string_view ErrorResponseRef() { return R"({"$ref":"#/components/responses/Error"})"; }

// Group 1 captures the name: both "{id:[0-9]+}" and "{id}" give "id", since the colon part is
// optional and not captured.
std::string_view RouteParamPattern() { return R"(\{([^}:]+)(?::[^}]*)?\})"; }
std::string_view PackagePathPattern() { return R"([\w.\-]+/)"; }
std::string_view NonAlphanumericPattern() { return "[^A-Za-z0-9]+"; }
std::string_view UUIDPattern() {
  return "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$";
}
// A raw string, so each backslash is single here. The decimal schemas carry the same pattern with
// doubled backslashes because there it sits inside JSON text.
std::string_view NumberPattern() { return R"(^-?\d+(\.\d+)?$)"; }

std::span<const BuiltinType> BuiltinTypes() { return kBuiltinTypes; }

// The comparison is exact and case-sensitive: "Decimal" or "decimal " finds nothing, and names
// with spaces such as "nullable int32" must match as written.
std::optional<std::string_view> BuiltinSchema(std::string_view type) {
  for (const BuiltinType& row : kBuiltinTypes)
    if (row.type == type) return row.schema;
  return std::nullopt;
}

}  // namespace tavro::pelk::apidef
