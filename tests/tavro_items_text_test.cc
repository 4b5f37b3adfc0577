// The texts that ls and show lay out: query diagnostics, the listing, the
// item's fields and notes, and local times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/text_io.h"
#include "cmd/tavro/columns.h"
#include "cmd/tavro/item/items.h"
#include "i18n/i18n.h"
#include "json/json_record.h"
#include "work/local_time.h"

namespace tavro::cmd {
namespace {

// Decodes a JSON array through json::List. A decode failure fails the test, but the items decoded
// so far are still returned.
template <class T>
std::vector<T> DecodedList(std::string_view json) {
  json::List<T> list;
  auto st = json::Decode(json, list);
  EXPECT_TRUE(st) << st.error().Text();
  return list.items();
}

template <class T>
T Decoded(std::string_view json) {
  // Value-initialised, so a failed decode leaves default fields.
  T value{};
  auto st = json::Decode(json, value);
  EXPECT_TRUE(st) << st.error().Text();
  return value;
}

class ItemsTextTest : public ::testing::Test {
 protected:
  // Texts are compared in English.
  void SetUp() override { i18n::Use("en"); }
};

TEST_F(ItemsTextTest, QueryErrorFromTheFirstErrorDiagnostic) {
  // Only severity spelled exactly "error" counts, and the first such diagnostic gives the text.
  // Its data is printed as map[key:value] in key order (z, b gives b:2 z:1), and a control
  // character in the code becomes U+FFFD.
  const struct {
    const char* diags;
    const char* error;  // nullptr: no failure
  } cases[] = {
      {R"([])", nullptr},
      {R"([{"severity":"warning","code":"w","pos":{"start":1,"end":2}}])", nullptr},
      {R"([{"severity":"Error","code":"w","pos":{"start":1,"end":2}}])", nullptr},
      {R"([{"severity":"error","code":"badField","pos":{"start":6,"end":11}}])",
       "TQL 6:11 badField "},
      {R"([{"severity":"error","code":"badField","data":{"field":"foo"},"pos":{"start":6,"end":11}}])",
       "TQL 6:11 badField map[field:foo]"},
      {R"([{"severity":"warning","code":"w","pos":{"start":0,"end":1}},
          {"severity":"error","code":"a","data":{"z":"1","b":"2"},"pos":{"start":2,"end":3}},
          {"severity":"error","code":"second","pos":{"start":4,"end":5}}])",
       "TQL 2:3 a map[b:2 z:1]"},
      {R"([{"severity":"error","code":"x\u001b[2J","pos":{"start":0,"end":0}}])",
       "TQL 0:0 x\uFFFD[2J "},
  };
  for (const auto& c : cases) {
    auto diags = Decoded<json::List<api::Diag>>(c.diags);
    auto err = QueryError(diags);
    if (!c.error) {
      EXPECT_FALSE(err) << c.diags;
    } else {
      ASSERT_TRUE(err) << c.diags;
      EXPECT_EQ(err->Text(), c.error);
    }
  }
}

// The rows as the columns lay them out.
std::string LaidOut(const std::vector<Cells>& rows) {
  io::StringWriter out;
  Columns columns(out);
  for (const Cells& row : rows) columns.Row(row);
  EXPECT_TRUE(columns.Flush());
  return out.str();
}

TEST_F(ItemsTextTest, ItemTableRows) {
  // Tab and newline in a title become spaces, an absent owner leaves the cell blank, and an
  // unknown priority is shown as given.
  auto rows = DecodedList<api::ItemRow>(R"([
    {"code":"ABC-1","stateName":"Todo","priority":"high","ownerName":"Ada","title":"First"},
    {"code":"ABC-2","stateName":"Done","priority":"odd","title":"Tab\there\nand line"}])");
  EXPECT_EQ(LaidOut(ItemTable(rows)),
            "CODE   STATE  PRIORITY  OWNER  TITLE\n"
            "ABC-1  Todo   high      Ada    First\n"
            "ABC-2  Done   odd              Tab here and line\n");
}

TEST_F(ItemsTextTest, FieldsOnlyWhenThere) {
  // An empty owner and a 0/0 checklist are left out. The label column widens to the longest label
  // shown, so "Checklist" adds a space to every row.
  auto bare = Decoded<api::Item>(
      R"({"code":"ABC-1","projectCode":"ABC","typeName":"Task","stateLabel":"Todo","priority":"none",
          "ownerName":"","checklist":{"done":0,"total":0}})");
  EXPECT_EQ(LaidOut(ItemFields(bare)),
            "  Project   ABC\n  Type      Task\n  State     Todo\n  Priority  none\n");
  EXPECT_EQ(ItemNotes(bare, {}), "") << "no empty line without a description";

  auto full = Decoded<api::Item>(
      R"({"code":"ABC-1","priority":"urgent","ownerName":"Ada","due":"2024-03-09",
          "labels":[{"name":"ui"},{"name":"bug"}],"parentCode":"ABC-0",
          "checklist":{"done":1,"total":3}})");
  EXPECT_EQ(LaidOut(ItemFields(full)),
            "  Priority   urgent\n  Owner      Ada\n  Due        2024-03-09\n  Labels     ui, bug\n"
            "  Parent     ABC-0\n  Checklist  1/3\n");
}

TEST_F(ItemsTextTest, NotesIndentDescriptionAndLiveComments) {
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  // Leading blank lines, leading spaces, trailing newlines and \r are dropped, and ESC and BEL
  // become U+FFFD. In Kolkata (+5:30) 23:45:10Z shows as 05:15 the next day. A comment without a
  // time ends its header after ", ", and " x " is trimmed to "x".
  auto item = Decoded<api::Item>(R"({"description":"\n  Line one\r\n\tLine two\u001b]0;x\u0007\n\n"})");
  auto comments = DecodedList<api::Comment>(R"([
    {"authorName":"Ada","createdAt":"2024-03-09T23:45:10Z","body":"one\ntwo\nthree"},
    {"authorName":"Gone","deleted":true,"body":"hidden"},
    {"authorName":"Bob","body":" x "}])");
  EXPECT_EQ(ItemNotes(item, comments),
            "\n  Line one\n  \tLine two\uFFFD]0;x\uFFFD\n"
            "\n\u2014 Ada, 2024-03-10 05:15\n  one\n  two\n  three\n"
            "\n\u2014 Bob, \n  x\n");
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(ItemsTextTest, LocalMinuteHonoursTheOffsetOfTheTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 01:30:59 at +02:00 is 23:30:59 UTC the day before. The seconds are cut, not rounded, so 59
  // seconds do not make it 23:31.
  EXPECT_EQ(work::LocalMinute(DateTime{2024, 1, 1, 1, 30, 59, 0, 2 * 3600}), "2023-12-31 23:30");
  EXPECT_EQ(work::LocalMinute(DateTime{2024, 2, 29, 12, 0, 0, 0, 0}), "2024-02-29 12:00");
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace tavro::cmd
