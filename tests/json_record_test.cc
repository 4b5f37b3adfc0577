/*
 * Tests that plain structs bind to JSON through RecordInfo specializations, each listing a field's
 * member pointer, its JSON key and an optional kOmitEmpty flag. The record structs cover every
 * presence kind: plain values are always written, List, Table and Bytes are written as null until
 * filled, std::optional without the flag is written as null when unset, and flagged fields are
 * dropped when empty. Decoding merges into the value it is given, prefers an exact key over a
 * case-folded one, and lets the last duplicate win. DecodeAs wraps Decode so a test can start from
 * a chosen value and get a Result back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <simdjson.h>

#include "json/json_record.h"
#include "json/simdjson_lib.h"

namespace record_test {

using namespace tavro;
using namespace tavro::json;

// A nested record; Group carries kOmitEmpty, so an unset Group writes no key while a Group set to
// "" writes "group":"".
struct Label {
  std::string Color;
  std::int64_t Id = 0;
  std::optional<std::string> Group;
};

// One field per presence kind and type.
struct Fields {
  std::string Text;
  std::int64_t Number = 0;
  List<std::string> Tags;
  Table<std::int64_t> Counts;
  Bytes Blob;
  Value Any;
  Date Day;
  DateTime At;
  Label Main;
  // Has no kOmitEmpty, so an unset value is still written, as "maybeNumber":null.
  std::optional<std::int64_t> MaybeNumber;
  std::optional<bool> SetFlag;
  std::optional<std::string> SetText;
  // Every Omit field carries kOmitEmpty: it is dropped while zero, false, empty or null, even when
  // its container is filled but empty.
  std::string OmitText;
  std::int64_t OmitNumber = 0;
  bool OmitFlag = false;
  double OmitReal = 0;
  List<std::int64_t> OmitList;
  Table<std::string> OmitTable;
  Bytes OmitBlob;
  Value OmitAny;
};

struct Item {
  std::string Title;
  List<Label> Labels;
  Table<Label> ByName;
  std::optional<Label> Extra;
  // An Email is checked when written, so a bad address fails the whole Encode of the Item.
  std::optional<Email> Contact;
};

// Keys that fold to each other: exact spelling decides first.
struct Twins {
  // Lower and Upper bind keys that differ only in case; Kind and State are reached in the folding
  // test through keys spelled with non-ASCII bytes.
  std::string Lower;
  std::string Upper;
  std::string Kind;
  std::string State;
};

// Records may hold lists of themselves.
struct Thread {
  // Replies is a list of the enclosing record itself; with kOmitEmpty on it, a leaf writes no
  // "replies" key, which lets the recursive round trip match.
  std::string Text;
  List<Thread> Replies;
};

}  // namespace record_test

// Specializations live in tavro::json, which is why record_test is closed above and reopened
// below.
template <>
struct tavro::json::RecordInfo<record_test::Thread> {
  using T = record_test::Thread;
  // kName is the record name that appears in decode errors, as in "field Item.title".
  static constexpr std::string_view kName = "Thread";
  // The order of kFields is the order in which Encode writes keys.
  static constexpr FieldBinding kFields[] = {
      Field<&T::Text>("text"),
      Field<&T::Replies>("replies", kOmitEmpty),
  };
};

template <>
struct tavro::json::RecordInfo<record_test::Label> {
  using T = record_test::Label;
  static constexpr std::string_view kName = "Label";
  static constexpr FieldBinding kFields[] = {
      Field<&T::Color>("color"),
      Field<&T::Id>("id"),
      Field<&T::Group>("group", kOmitEmpty),
  };
};

// Keys here follow the member order of Fields, which kEmptyFields and the other expected strings
// rely on.
template <>
struct tavro::json::RecordInfo<record_test::Fields> {
  using T = record_test::Fields;
  static constexpr std::string_view kName = "Fields";
  static constexpr FieldBinding kFields[] = {
      Field<&T::Text>("text"),
      Field<&T::Number>("number"),
      Field<&T::Tags>("tags"),
      Field<&T::Counts>("counts"),
      Field<&T::Blob>("blob"),
      Field<&T::Any>("any"),
      Field<&T::Day>("day"),
      Field<&T::At>("at"),
      Field<&T::Main>("main"),
      Field<&T::MaybeNumber>("maybeNumber"),
      Field<&T::SetFlag>("setFlag", kOmitEmpty),
      Field<&T::SetText>("setText", kOmitEmpty),
      Field<&T::OmitText>("omitText", kOmitEmpty),
      Field<&T::OmitNumber>("omitNumber", kOmitEmpty),
      Field<&T::OmitFlag>("omitFlag", kOmitEmpty),
      Field<&T::OmitReal>("omitReal", kOmitEmpty),
      Field<&T::OmitList>("omitList", kOmitEmpty),
      Field<&T::OmitTable>("omitTable", kOmitEmpty),
      Field<&T::OmitBlob>("omitBlob", kOmitEmpty),
      Field<&T::OmitAny>("omitAny", kOmitEmpty),
  };
};

template <>
struct tavro::json::RecordInfo<record_test::Item> {
  using T = record_test::Item;
  static constexpr std::string_view kName = "Item";
  static constexpr FieldBinding kFields[] = {
      Field<&T::Title>("title"),
      Field<&T::Labels>("labels"),
      Field<&T::ByName>("byName"),
      Field<&T::Extra>("extra", kOmitEmpty),
      Field<&T::Contact>("contact", kOmitEmpty),
  };
};

template <>
struct tavro::json::RecordInfo<record_test::Twins> {
  using T = record_test::Twins;
  static constexpr std::string_view kName = "Twins";
  // "name" and "Name" are both bound, so a key that merely folds to one of them must not take the
  // exact match's place.
  static constexpr FieldBinding kFields[] = {
      Field<&T::Lower>("name"),
      Field<&T::Upper>("Name"),
      Field<&T::Kind>("kind"),
      Field<&T::State>("state"),
  };
};

namespace record_test {
namespace {

// start is taken by value, so decoding merges into a copy of it and a failure leaves the caller's
// value untouched.
template <class T>
Result<T> DecodeAs(std::string_view json, T start = T{}) {
  Status st = tavro::json::Decode(json, start);
  if (!st) return Fail(st.error());
  return start;
}

// Every field without kOmitEmpty appears; the zero Date and DateTime are written as year 1, and no
// kOmitEmpty key appears.
constexpr std::string_view kEmptyFields =
    R"({"text":"","number":0,"tags":null,"counts":null,"blob":null,"any":null,"day":"0001-01-01",)"
    R"("at":"0001-01-01T00:00:00Z","main":{"color":"","id":0},"maybeNumber":null})";

TEST(JsonRecord, WritesEveryPresenceKindWhenEmpty) {
  EXPECT_EQ(Encode(Fields{}).value(), kEmptyFields);
}

// Filled containers write [], {} and "" instead of null, and set optionals are written even as
// false or "", but filled empty Omit containers are still dropped.
TEST(JsonRecord, WritesFilledButEmptyValues) {
  Fields f;
  f.Tags.fill();
  f.Counts.fill();
  f.Blob.fill();
  f.MaybeNumber = 0;
  f.SetFlag = false;
  f.SetText = "";
  f.OmitList.fill();
  f.OmitTable.fill();
  f.OmitBlob.fill();
  EXPECT_EQ(Encode(f).value(),
            R"({"text":"","number":0,"tags":[],"counts":{},"blob":"","any":null,"day":"0001-01-01",)"
            R"("at":"0001-01-01T00:00:00Z","main":{"color":"","id":0},"maybeNumber":0,)"
            R"("setFlag":false,"setText":""})");
}

TEST(JsonRecord, WritesSetValuesInDeclaredOrder) {
  Fields f;
  f.Text = "<t>";
  f.Number = -3;
  f.Tags = {"a", "b"};
  f.Counts["z"] = 1;
  f.Counts["a"] = 2;
  f.Any = Value::Object{{"k", Value(Value::Array{1, "x", nullptr})}};
  f.Day = {2024, 2, 29};
  f.At = {2024, 2, 29, 23, 59, 58, 500000000, -3600};
  f.Main = {"red", 7, "g"};
  f.SetFlag = true;
  f.OmitText = "o";
  f.OmitNumber = 1;
  f.OmitFlag = true;
  f.OmitReal = 0.25;
  f.OmitList = {5};
  f.OmitTable["k"] = "v";
  f.OmitBlob = Bytes("hi");
  f.OmitAny = Value(false);
  EXPECT_EQ(Encode(f).value(),
            R"({"text":"\u003ct\u003e","number":-3,"tags":["a","b"],"counts":{"a":2,"z":1},"blob":null,)"
            R"("any":{"k":[1,"x",null]},"day":"2024-02-29","at":"2024-02-29T23:59:58.5-01:00",)"
            R"("main":{"color":"red","id":7,"group":"g"},"maybeNumber":null,"setFlag":true,)"
            R"("omitText":"o","omitNumber":1,"omitFlag":true,"omitReal":0.25,"omitList":[5],)"
            R"("omitTable":{"k":"v"},"omitBlob":"aGk=","omitAny":false})");
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so this checks that integers are read
// exactly.
TEST(JsonRecord, ReadsWhatItWrites) {
  const std::string json =
      R"({"text":"t","number":9007199254740993,"tags":[],"counts":{"b":1,"a":2},"blob":"","any":[1.5],)"
      R"("day":"2024-02-29","at":"2024-02-29T23:59:58.5-01:00","main":{"color":"red","id":7},)"
      R"("maybeNumber":0,"setFlag":false,"omitList":[1,2]})";
  auto f = DecodeAs<Fields>(json);
  ASSERT_TRUE(f) << f.error().Text();
  EXPECT_EQ(f->Number, 9007199254740993);
  EXPECT_TRUE(f->Tags.filled());
  EXPECT_TRUE(f->Tags.empty());
  EXPECT_EQ(f->Counts.size(), 2u);
  EXPECT_TRUE(f->Blob.filled());
  EXPECT_EQ(f->MaybeNumber, 0);
  EXPECT_EQ(f->SetFlag, false);
  EXPECT_FALSE(f->SetText.has_value());
  EXPECT_EQ(f->At.offset_seconds, -3600);
  // The writer sorts table keys, so the expected output is the input with counts reordered; 13 is
  // the length of {"b":1,"a":2}.
  std::string sorted = json;
  sorted.replace(sorted.find(R"({"b":1,"a":2})"), 13, R"({"a":2,"b":1})");
  EXPECT_EQ(Encode(*f).value(), sorted);
}

// A text replaces what the field held, whole and no more, at lengths on
// both sides of the held text's buffer and of twice that buffer, where the
// string grows, and of the word sizes short texts are copied by.
TEST(JsonRecord, TextsReplaceWhatTheFieldHeld) {
  // For each pair of held and new lengths, both a std::string and an Email text must end up equal
  // to the new text alone.
  for (std::size_t held : {0, 5, 15, 16, 20, 40}) {
    for (std::size_t length : {0, 1, 3, 4, 7, 8, 15, 16, 17, 21, 30, 39, 41, 100}) {
      std::string text;
      // Letters cycle a to z so that any byte left over from the held "h" run would show.
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
      Item item;
      item.Title = std::string(held, 'h');
      item.Contact = Email(std::string(held, 'h'));
      const std::string json = R"({"title":")" + text + R"(","contact":")" + text + R"("})";
      ASSERT_TRUE(Decode(std::string_view(json), item));
      EXPECT_EQ(item.Title, text) << "held " << held;
      EXPECT_EQ(item.Contact->text, text) << "held " << held;
    }
  }
}

// null leaves plain values, records, Date and DateTime as they were, but unfills List, Table and
// Bytes, nulls Value and resets optionals.
TEST(JsonRecord, NullResetsOptionalsAndContainersOnly) {
  Fields f;
  f.Text = "kept";
  f.Number = 4;
  f.Tags = {"x"};
  f.Counts["a"] = 1;
  f.Blob = Bytes("b");
  f.Any = Value(1);
  f.Day = {2020, 1, 2};
  f.At.year = 2020;
  f.Main.Color = "kept";
  f.MaybeNumber = 5;
  f.SetFlag = true;
  std::string json = "{";
  // A comma goes before each key after the first, since json.size() exceeds 1 only once a key has
  // been appended.
  for (const char* key : {"text", "number", "tags", "counts", "blob", "any", "day", "at", "main",
                          "maybeNumber", "setFlag"})
    json += std::string(json.size() > 1 ? "," : "") + "\"" + key + "\":null";
  json += "}";
  auto got = DecodeAs<Fields>(json, f);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->Text, "kept");
  EXPECT_EQ(got->Number, 4);
  EXPECT_EQ(got->Day, (Date{2020, 1, 2}));
  EXPECT_EQ(got->At.year, 2020);
  EXPECT_EQ(got->Main.Color, "kept");
  EXPECT_FALSE(got->Tags.filled());
  EXPECT_FALSE(got->Counts.filled());
  EXPECT_FALSE(got->Blob.filled());
  EXPECT_TRUE(got->Any.is_null());
  EXPECT_FALSE(got->MaybeNumber.has_value());
  EXPECT_FALSE(got->SetFlag.has_value());
}

// "NAME" folds to "name" and fills Lower, while "Name" matches Upper exactly; the unknown member
// and its nested value are skipped.
TEST(JsonRecord, MatchesMemberNamesWithoutRegardToCase) {
  auto t = DecodeAs<Twins>(
      "{\"NAME\":\"first fold\",\"Name\":\"exact\",\"\xe2\x84\xaaIND\":\"kelvin\","
      "\"\xc5\xbftate\":\"long s\",\"unknown\":{\"deep\":[1,{\"x\":null}]}}");
  ASSERT_TRUE(t) << t.error().Text();
  EXPECT_EQ(t->Lower, "first fold");
  EXPECT_EQ(t->Upper, "exact");
  EXPECT_EQ(t->Kind, "kelvin");
  EXPECT_EQ(t->State, "long s");
  // Other non-ASCII letters do not fold into ASCII keys.
  auto other = DecodeAs<Twins>("{\"n\xc3\xa1me\":\"x\",\"st\xc3\xa4te\":\"y\"}");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Lower, "");
  EXPECT_EQ(other->State, "");
}

// "TITLE" folds to "title" and, coming later, wins; the second "extra" merges into the Label set
// by the first, so Color stays "red" and Id becomes 2.
TEST(JsonRecord, LastDuplicateWinsAndNestedRecordsMerge) {
  auto item = DecodeAs<Item>(
      R"({"title":"a","TITLE":"b","extra":{"color":"red"},"extra":{"id":2},)"
      R"("byName":{"x":{"id":1}},"byName":{"y":{"id":2},"x":{"color":"c"}}})");
  ASSERT_TRUE(item) << item.error().Text();
  EXPECT_EQ(item->Title, "b");
  ASSERT_TRUE(item->Extra.has_value());
  EXPECT_EQ(item->Extra->Color, "red");
  EXPECT_EQ(item->Extra->Id, 2);
  // A table adds members; a member's value starts afresh.
  EXPECT_EQ(Encode(item->ByName).value(), R"({"x":{"color":"c","id":0},"y":{"color":"","id":2}})");
}

// The error names the kName of the record holding the failing field, then the field keys from the
// top, with no list index or table key.
TEST(JsonRecord, WrongTypesFailTheWholeDecode) {
  struct Case {
    const char* in;
    const char* error;
  } cases[] = {
      {R"({"title":5})", "json: cannot unmarshal number into field Item.title of type string"},
      {R"({"labels":[{"id":"7"}]})", "json: cannot unmarshal string into field Label.labels.id of type integer"},
      {R"({"labels":[{"id":1.5}]})", "json: cannot unmarshal number 1.5 into field Label.labels.id of type integer"},
      {R"({"labels":{}})", "json: cannot unmarshal object into field Item.labels of type list"},
      {R"({"byName":[]})", "json: cannot unmarshal array into field Item.byName of type table"},
      {R"({"extra":true})", "json: cannot unmarshal bool into field Item.extra of type Label"},
      {R"({"byName":{"a":{"group":[]}}})",
       "json: cannot unmarshal array into field Label.byName.group of type string"},
      {R"([])", "json: cannot unmarshal array into value of type Item"},
  };
  for (const auto& c : cases) {
    auto item = DecodeAs<Item>(c.in);
    ASSERT_FALSE(item) << c.in;
    EXPECT_EQ(item.error().Text(), c.error);
  }
  // 2023 is not a leap year, so February 29 fails; only the error's prefix is checked.
  auto day = DecodeAs<Fields>(R"({"day":"2023-02-29"})");
  ASSERT_FALSE(day);
  EXPECT_TRUE(day.error().Text().starts_with("json: field Fields.day: ")) << day.error().Text();
  // A DateTime field rejects a bare date.
  EXPECT_FALSE(DecodeAs<Fields>(R"({"at":"2023-02-01"})"));
}

// An object of many members, unknown ones and nested values among them,
// reads the same throughout, and a failure anywhere stops the reading at
// that member.
TEST(JsonRecord, ObjectsOfManyMembersReadInOrderToTheFirstFailure) {
  // Builds count unknown members, each with a nested value, alternating with titles "t0", "t1",
  // and so on, then appends last.
  auto members = [](int count, std::string_view last) {
    std::string json = "{";
    for (int i = 0; i < count; ++i)
      json += R"("unknown)" + std::to_string(i) + R"(":[1,{"a":2}],"title":"t)" +
              std::to_string(i) + R"(",)";
    return json + std::string(last) + "}";
  };
  Item item;
  // "EXTRA" folds to "extra", after 40 unknown members and 40 titles.
  ASSERT_TRUE(Decode(std::string_view(members(40, R"("EXTRA":{"id":3})")), item));
  EXPECT_EQ(item.Title, "t39");
  ASSERT_TRUE(item.Extra.has_value());
  EXPECT_EQ(item.Extra->Id, 3);

  Item partial;
  // Decoding stops at the bad labels member: "after" is never read, and the titles read before it
  // stay in partial.
  auto st = Decode(std::string_view(members(20, R"("labels":{},"title":"after")")), partial);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "json: cannot unmarshal object into field Item.labels of type list");
  EXPECT_EQ(partial.Title, "t19");
}

TEST(JsonRecord, WritingFailuresStopTheWholeRecord) {
  Item item;
  // Only the address part is written, without the display name.
  item.Contact = Email("John Doe <john@example.com>");
  EXPECT_EQ(Encode(item).value(),
            R"({"title":"","labels":null,"byName":null,"contact":"john@example.com"})");

  // An empty text, a text with no "@", and two addresses each fail the whole Encode with an error
  // that Is InvalidEmail.
  for (const char* bad : {"", "john", "a@b.c, d@e.f"}) {
    item.Contact = Email(bad);
    auto out = Encode(item);
    ASSERT_FALSE(out) << bad;
    EXPECT_TRUE(out.error().Is(InvalidEmail()));
    EXPECT_EQ(out.error().Text(), "email: failed to pass regex validation");
  }

  Fields f;
  // A year past 9999 and an offset of a full day cannot be written, so Encode fails.
  f.At.year = 10000;
  EXPECT_FALSE(Encode(f));
  f.At = {};
  f.At.offset_seconds = 24 * 3600;
  EXPECT_FALSE(Encode(f));
  f.At = {};
  // NaN nested inside a Value array fails with its own message.
  f.OmitAny = Value(Value::Array{Value(std::nan(""))});
  EXPECT_EQ(Encode(f).error().Text(), "json: unsupported value: NaN");
}

TEST(JsonRecord, ListsAndOptionalsOfRecords) {
  Item item;
  // The nullopt group writes no key, while the "" group is written.
  item.Labels = {Label{"a", 1, std::nullopt}, Label{"b", 2, ""}};
  item.ByName.fill();
  item.Extra = Label{};
  auto json = Encode(item);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json,
            R"({"title":"","labels":[{"color":"a","id":1},{"color":"b","id":2,"group":""}],"byName":{},)"
            R"("extra":{"color":"","id":0}})");
  auto back = DecodeAs<Item>(*json);
  ASSERT_TRUE(back);
  // Decoding the output and writing it again gives the same text, filled empty table included.
  EXPECT_EQ(Encode(*back).value(), *json);
}

// A list of many megabytes is made present before it is filled; decoding
// into it again replaces what it held.
TEST(JsonRecord, ListsOfManyMegabytesReadWhole) {
  // Builds count labels whose color and id are both taken from the index.
  auto labels = [](int count) {
    std::string json = R"({"labels":[)";
    for (int i = 0; i < count; ++i)
      json += std::string(i ? "," : "") + R"({"color":"c)" + std::to_string(i) + R"(","id":)" +
              std::to_string(i) + "}";
    return json + "]}";
  };
  Item item;
  ASSERT_TRUE(Decode(labels(60000), item));
  // Checks that 60000 labels take more than 2 MiB (2 << 20 bytes).
  ASSERT_GT(item.Labels.size() * sizeof(Label), std::size_t{2} << 20);
  ASSERT_EQ(item.Labels.size(), 60000u);
  EXPECT_EQ(item.Labels[0].Color, "c0");
  EXPECT_EQ(item.Labels[59999].Color, "c59999");
  EXPECT_EQ(item.Labels[59999].Id, 59999);
  // The second, shorter decode leaves 30000 labels, so decoding replaces the list rather than
  // appending to it.
  ASSERT_TRUE(Decode(labels(30000), item));
  ASSERT_EQ(item.Labels.size(), 30000u);
  EXPECT_EQ(item.Labels[29999].Color, "c29999");
}

TEST(JsonRecord, RecursiveRecords) {
  const std::string json = R"({"text":"a","replies":[{"text":"b"},{"text":"c","replies":[{"text":"d"}]}]})";
  auto t = DecodeAs<Thread>(json);
  ASSERT_TRUE(t) << t.error().Text();
  EXPECT_EQ(t->Replies[1].Replies[0].Text, "d");
  EXPECT_EQ(Encode(*t).value(), json);
}

// Decode accepts a Node taken from a parsed document, here the value of the single member.
TEST(JsonRecord, DecodesFromParsedNodes) {
  auto doc = Parse(R"({"outer":{"color":"red","id":3}})");
  ASSERT_TRUE(doc);
  bool seen = false;
  doc->root().ForEachMember([&](std::string_view, Node value) {
    Label label;
    EXPECT_TRUE(Decode(value, label));
    EXPECT_EQ(label.Id, 3);
    seen = true;
    return true;
  });
  EXPECT_TRUE(seen);

  // The library is opened by the first Parse above; a parser of its own
  // needs that done.
  ASSERT_TRUE(LoadSimdjson());
  // Decode also accepts a simdjson dom element taken from a parser the test owns.
  simdjson::dom::parser parser;
  auto parsed = parser.parse(std::string(R"({"color":"blue"})"));
  ASSERT_FALSE(parsed.error());
  // value_unsafe is used only after the error check above has passed.
  simdjson::dom::element root = parsed.value_unsafe();
  Label label;
  ASSERT_TRUE(Decode(root, label));
  EXPECT_EQ(label.Color, "blue");
}

}  // namespace
}  // namespace record_test
