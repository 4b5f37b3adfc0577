// The shared library's constant tables: the API definition's blocks, the
// database layer's operators and the service's error-message keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "json/json_record.h"
#include "pelk/api/messages.h"
#include "pelk/apidef/tables.h"
#include "pelk/dbo/tables.h"
#include "pelk/dttm/nullable.h"

namespace tavro::pelk {
namespace {

// The four date and time values are the kinds of values that the tables
// expect them to be.
static_assert(apidef::TextUnmarshaler<dttm::Date> && apidef::TextMarshaler<dttm::Date>);
static_assert(apidef::TextUnmarshaler<dttm::DateTime> && apidef::TextMarshaler<dttm::DateTime>);
static_assert(apidef::TextUnmarshaler<dttm::DateTimeSecond> &&
              apidef::TextMarshaler<dttm::DateTimeSecond>);
static_assert(apidef::TextUnmarshaler<dttm::Time> && apidef::TextMarshaler<dttm::Time>);
static_assert(dbo::Scanner<dttm::Date> && dbo::Scanner<dttm::Time>);

// Decodes a JSON text for comparison as a value. A failed decode is reported with the text and its
// error but does not stop the test, which goes on with whatever `v` holds, so the comparison that
// follows fails too.
json::Value Parsed(std::string_view text) {
  json::Value v;
  auto status = json::Decode(text, v);
  EXPECT_TRUE(status) << text << ": " << status.error().Text();
  return v;
}

TEST(ApidefTables, ErrorResponseIsAReference) {
  // Comparing the parsed value rather than the raw text lets the reference be written with any
  // spacing.
  EXPECT_EQ(Parsed(apidef::ErrorResponseRef()),
            json::Value(json::Value::Object{{"$ref", "#/components/responses/Error"}}));
}

TEST(ApidefTables, BuiltinTypesAreSchemas) {
  using Object = json::Value::Object;
  using Array = json::Value::Array;
  // The count is asserted exactly, so adding or removing a builtin type means changing this
  // number.
  ASSERT_EQ(apidef::BuiltinTypes().size(), 17u);
  std::set<std::string_view> names;
  for (const auto& row : apidef::BuiltinTypes()) {
    // `insert(...).second` is false for a name already seen, so a duplicated type name is reported
    // by that name.
    EXPECT_TRUE(names.insert(row.type).second) << row.type;
    json::Value schema = Parsed(row.schema);
    ASSERT_TRUE(schema.is_object()) << row.type;
    // A nullable type lists its own type first and "null" second.
    if (row.type.starts_with("nullable") || row.type.starts_with("dttm.")) {
      // Stays null when the schema has no "type" key, so the assertion below fails instead of
      // dereferencing.
      const json::Value* type = nullptr;
      if (auto it = schema.as_object().find("type"); it != schema.as_object().end())
        type = &it->second;
      // The conditions short-circuit left to right: null is checked before `is_array`, and
      // `is_array` before indexing, so index 1 below exists.
      ASSERT_TRUE(type && type->is_array() && type->as_array().size() == 2) << row.type;
      // Only the second entry is fixed; the first is the type's own (for example "string" for
      // "nullable decimal").
      EXPECT_EQ(type->as_array()[1], json::Value("null")) << row.type;
    }
  }

  // Exact schemas for a sample of the 17 rows; the rest are only checked by the loop above.
  const struct {
    std::string_view type;
    json::Value want;
  } cases[] = {
      {"raw json", Object{}},
      {"ksuid", Object{{"type", "string"}, {"minLength", 27}, {"maxLength", 27}}},
      {"decimal",
       Object{{"type", "string"}, {"format", "decimal"}, {"pattern", apidef::NumberPattern()}}},
      {"nullable decimal", Object{{"type", Array{"string", "null"}},
                                  {"format", "decimal"},
                                  {"pattern", apidef::NumberPattern()}}},
      {"nullable time", Object{{"type", Array{"string", "null"}}, {"format", "date-time"}}},
      {"dttm.Date", Object{{"type", Array{"string", "null"}}, {"format", "date"}}},
      {"dttm.DateTimeSecond", Object{{"type", Array{"string", "null"}},
                                     {"pattern", R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$)"}}},
      {"dttm.Time", Object{{"type", Array{"string", "null"}}, {"pattern", R"(^\d{2}:\d{2}$)"}}},
  };
  for (const auto& c : cases) {
    auto schema = apidef::BuiltinSchema(c.type);
    ASSERT_TRUE(schema) << c.type;
    EXPECT_EQ(Parsed(*schema), c.want) << c.type;
  }
  // A name that is not a builtin type gives an empty (falsy) result rather than a schema.
  EXPECT_FALSE(apidef::BuiltinSchema("nullable uint64"));
}

// The patterns are kept as texts for the engine that compiles them; these
// check that each text says what its name promises.
TEST(PatternTexts, MatchWhatTheyName) {
  const struct {
    std::string_view pattern;
    std::string text;
    // Whether `regex_search` finds a match anywhere in `text`, not whether the whole text matches;
    // "a_b" is found because its "_" alone matches.
    bool found;
  } cases[] = {
      {apidef::RouteParamPattern(), "/items/{code}", true},
      {apidef::RouteParamPattern(), "/items/{code:[A-Z]+-[0-9]+}", true},
      {apidef::RouteParamPattern(), "/items/code", false},
      {apidef::PackagePathPattern(), "github.example/tavro-x/pelk.Date", true},
      {apidef::PackagePathPattern(), "Date", false},
      {apidef::NonAlphanumericPattern(), "a_b", true},
      {apidef::NonAlphanumericPattern(), "aB9", false},
      {apidef::UUIDPattern(), "123e4567-e89b-12d3-A456-426614174000", true},
      {apidef::UUIDPattern(), "123e4567-e89b-12d3-a456-42661417400", false},
      {apidef::NumberPattern(), "-12.50", true},
      {apidef::NumberPattern(), "12.", false},
      {apidef::NumberPattern(), "1e5", false},
      {dbo::IdentifierPattern(), "_item2", true},
      {dbo::IdentifierPattern(), "2items", false},
      {dbo::IdentifierPattern(), "item-code", false},
      {dbo::CamelWordPattern(), "workItem", true},
      {dbo::CamelWordPattern(), "WORK", false},
      {dbo::CamelBoundaryPattern(), "item2Code", true},
      {dbo::CamelBoundaryPattern(), "Item", false},
  };
  for (const auto& c : cases) {
    // Built with `std::regex`'s default ECMAScript grammar; a pattern that is not valid there
    // throws `std::regex_error` and fails the test.
    std::regex re{std::string(c.pattern)};
    EXPECT_EQ(std::regex_search(c.text, re), c.found) << c.pattern << " on " << c.text;
  }
  std::smatch m;
  std::string route = "/ws/{ws}/items/{code:[A-Z]+}";
  // The route holds two parameters; `regex_search` stops at the first, so group 1 is "ws" and not
  // "code".
  ASSERT_TRUE(std::regex_search(route, m, std::regex{std::string(apidef::RouteParamPattern())}));
  // Group 1 captures the name without its braces.
  EXPECT_EQ(m[1], "ws");
}

TEST(DboTables, OperatorsAndSearchFields) {
  ASSERT_EQ(dbo::Operators().size(), 6u);
  const std::map<std::string_view, std::string_view> want = {
      {"eq", "="}, {"ne", "<>"}, {"gt", ">"}, {"ge", ">="}, {"lt", "<"}, {"le", "<="}};
  for (const auto& [op, sql] : want) EXPECT_EQ(dbo::SQLOperator(op), sql) << op;
  EXPECT_FALSE(dbo::SQLOperator("like"));
  // Operator names are matched case-sensitively: "EQ" is not "eq".
  EXPECT_FALSE(dbo::SQLOperator("EQ"));
  EXPECT_EQ(std::vector(dbo::SearchFields().begin(), dbo::SearchFields().end()),
            std::vector<std::string_view>{"search"});
}

// The indexes of "%[n]s" in a text, sorted: a translation may reorder them
// but must keep each one.
std::vector<std::string_view> Indexes(std::string_view text) {
  std::vector<std::string_view> found;
  // The search resumes one past the last "%[", so each later "%[" is found in turn.
  for (std::size_t at = text.find("%["); at != std::string_view::npos;
       at = text.find("%[", at + 1)) {
    std::size_t end = text.find("]s", at);
    // An index with no "]s" after it is kept as just "%[", which the check against "%[1]s"…"%[3]s"
    // then rejects.
    found.push_back(text.substr(at, end == std::string_view::npos ? 2 : end + 2 - at));
  }
  // Sorting makes order irrelevant while duplicates are kept, so "%[2]s of %[1]s" gives {"%[1]s",
  // "%[2]s"} and must match a translation using each index the same number of times.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(ServiceErrorMessages, EveryKeyInBothLanguagesWithTheSameIndexes) {
  // 34 keys, each checked below to be unique and present in both languages.
  ASSERT_EQ(api::Messages().size(), 34u);
  std::set<std::string_view> keys;
  for (const auto& m : api::Messages()) {
    EXPECT_TRUE(keys.insert(m.key).second) << m.key;
    EXPECT_FALSE(m.en.empty()) << m.key;
    EXPECT_FALSE(m.tr.empty()) << m.key;
    EXPECT_EQ(Indexes(m.en), Indexes(m.tr)) << m.key;
    for (auto verb : Indexes(m.en))
      EXPECT_TRUE(verb == "%[1]s" || verb == "%[2]s" || verb == "%[3]s") << m.key << ": " << verb;
    // `MessageText` must return exactly the table's text for every key in both languages.
    EXPECT_EQ(api::MessageText("en", m.key), m.en);
    EXPECT_EQ(api::MessageText("tr", m.key), m.tr);
  }
  // Order matters: "tr" is first.
  EXPECT_EQ(std::vector(api::Languages().begin(), api::Languages().end()),
            (std::vector<std::string_view>{"tr", "en"}));

  const struct {
    std::string_view lang, key;
    // `nullopt` is expected for a language outside `Languages()` ("de") and for a key absent from
    // the table ("related").
    std::optional<std::string_view> want;
  } cases[] = {
      {"en", "not_found", "Record not found"},
      {"tr", "not_found", "Kayıt bulunamadı"},
      {"en", "reference_missing", "The %[3]s selected for %[2]s of %[1]s was not found"},
      {"tr", "required", "%[1]s kaydında %[2]s alanı zorunludur"},
      {"de", "not_found", std::nullopt},
      {"en", "related", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(api::MessageText(c.lang, c.key), c.want) << c.key;
}

}  // namespace
}  // namespace tavro::pelk
