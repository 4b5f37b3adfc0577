#include <gtest/gtest.h>
#include <simdjson.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "json/json_record.h"
#include "json/simdjson_lib.h"

namespace tavro::json {
namespace {

// Decodes `json` into a T that starts as `start`.
template <class T>
Result<T> DecodeAs(std::string_view json, T start = T{}) {
  Status st = Decode(json, start);
  if (!st) return Fail(st.error());
  return start;
}

TEST(JsonReader, ValuesRoundTrip) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {R"({"b":1,"a":[true,null,"x",{}]})", R"({"a":[true,null,"x",{}],"b":1})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},  // last duplicate wins
      // Identifiers past 2^53 keep their digits.
      {"9007199254740993", "9007199254740993"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      // Past 64 bits an integer is a double, as the service reads it.
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"[1.5, 1e2, 1.0, -0, -0.0, 1E-7]", "[1.5,100,1,0,-0,1e-7]"},
      {R"(" \u003c\u00e9\ud83d\ude00 ")", "\" \\u003cé😀 \""},
      // A surrogate escape that is not half of a pair reads as U+FFFD.
      {R"(["\ud800", "\udc00x", "\ud800\u0041"])", "[\"\xef\xbf\xbd\",\"\xef\xbf\xbdx\",\"\xef\xbf\xbd" "A\"]"},
      // Bad UTF-8 in the input is replaced, not fatal.
      {"\"a\xff" "b\"", "\"a\xef\xbf\xbd" "b\""},
      {"[\"\xc3\", \"\xe2\x82\"]", "[\"\xef\xbf\xbd\",\"\xef\xbf\xbd\xef\xbf\xbd\"]"},
  };
  for (const auto& c : cases) {
    auto v = DecodeAs<Value>(c.in);
    ASSERT_TRUE(v) << c.in << ": " << v.error().Text();
    auto out = Encode(*v);
    ASSERT_TRUE(out) << c.in;
    EXPECT_EQ(*out, c.want) << c.in;
  }
}

TEST(JsonReader, KeepsIntegerKinds) {
  auto v = DecodeAs<Value>(R"([1, 18446744073709551615, 1.0])");
  ASSERT_TRUE(v);
  const auto& a = v->as_array();
  EXPECT_TRUE(a[0].is_int64());
  EXPECT_TRUE(a[1].is_uint64());
  EXPECT_TRUE(a[2].is_double());
  EXPECT_EQ(a[0], Value(1));
  EXPECT_EQ(a[1], Value(std::numeric_limits<std::uint64_t>::max()));
  EXPECT_EQ(Value(7u), Value(7));
}

TEST(JsonReader, RefusesMalformedText) {
  const std::string cases[] = {"", "  ", "{", "[1,]", "nul", "1 2", R"({"a" 1})", "01", "1e400",
                               "\"a\x01\"", R"("\x")", "[1e400]"};
  for (const auto& c : cases) {
    auto doc = Parse(c);
    ASSERT_FALSE(doc) << c;
    EXPECT_TRUE(doc.error().Text().starts_with("json: ")) << doc.error().Text();
  }
}

// Parsers are handed from one document to the next on a thread; a document
// still alive must keep its own.
TEST(JsonReader, DocumentsParsedInTurnStayApart) {
  auto text_of = [](const Document& doc) {
    std::string_view text;
    doc.root().ForEachMember([&](std::string_view, Node v) {
      text = v.GetString();
      return false;
    });
    return std::string(text);
  };
  auto first = Parse(R"({"k":"first"})");
  ASSERT_TRUE(first);
  {
    auto second = Parse(R"({"k":"second"})");
    ASSERT_TRUE(second);
    EXPECT_EQ(text_of(*second), "second");
  }
  EXPECT_FALSE(Parse("[1,]"));
  auto third = Parse(R"({"k":")" + std::string(100000, 'x') + R"("})");
  ASSERT_TRUE(third);
  EXPECT_EQ(text_of(*first), "first");
  EXPECT_EQ(text_of(*third).size(), 100000u);
  *first = std::move(*third);
  auto fourth = Parse(R"({"k":"fourth"})");
  ASSERT_TRUE(fourth);
  EXPECT_EQ(text_of(*first).size(), 100000u);
  EXPECT_EQ(text_of(*fourth), "fourth");
}

// A string with room after its text is parsed where it lies, and the parser
// reads into that room: what the room holds must change nothing.
TEST(JsonReader, TextsWithRoomAfterThemReadAsTheyStand) {
  struct Case {
    std::string_view text, after;
    std::optional<std::string_view> want;  // nullopt: refused
  } cases[] = {
      {"12", "34", "12"},
      {"[1,2]", "]", "[1,2]"},
      {R"("ab")", R"(cd")", R"("ab")"},
      {R"({"a":1)", "}", std::nullopt},
      {"tru", "e", std::nullopt},
      {"", "1", std::nullopt},
      {"\"a\xff\"", "\xff\"", "\"a\xef\xbf\xbd\""},               // bad UTF-8, repaired
      {"123456789012345678901234567890", "9", "1.2345678901234568e+29"},  // relaxed
  };
  for (const auto& c : cases) {
    std::string json(c.text);
    while (json.size() < c.text.size() + 2 * kParsePadding) json += c.after;
    json.resize(c.text.size());
    ASSERT_GE(json.capacity() - json.size(), kParsePadding);
    Value v;
    Status st = Decode(json, v);
    if (!c.want) {
      EXPECT_FALSE(st) << c.text;
      continue;
    }
    ASSERT_TRUE(st) << c.text << ": " << st.error().Text();
    EXPECT_EQ(Encode(v).value_or(""), *c.want) << c.text;
    EXPECT_EQ(json, c.text);
  }
}

// Texts of megabytes without room after them take another way into the
// parser (a padded copy kept with it); they must read as small ones do, each
// alone.
TEST(JsonReader, LargeTextsParseLikeSmallOnes) {
  auto texts = [](std::size_t count, std::string_view item) {
    std::string json = "[";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) json += ',';
      json += '"';
      json += item;
      json += std::to_string(i);
      json += '"';
    }
    return json + "]";
  };
  auto check = [](std::string_view json, std::size_t count, std::string_view item) {
    ASSERT_GT(json.size(), std::size_t{2} << 20);
    auto doc = Parse(json);
    ASSERT_TRUE(doc) << doc.error().Text();
    ASSERT_EQ(doc->root().size(), count);
    std::string last;
    doc->root().ForEachElement([&](Node n) {
      last = n.GetString();
      return true;
    });
    EXPECT_EQ(last, std::string(item) + std::to_string(count - 1));
  };
  check(texts(200000, "an item of the list "), 200000, "an item of the list ");
  // Shorter than the text before, whose bytes still lie past its end.
  check(texts(150000, "another item "), 150000, "another item ");
  // Bad UTF-8 is replaced in a large text too.
  check(texts(150000, "bad \xff byte "), 150000, "bad \xef\xbf\xbd byte ");
  std::string cut = texts(150000, "an item ");
  cut.pop_back();
  auto doc = Parse(std::string_view(cut));
  ASSERT_FALSE(doc);
  EXPECT_TRUE(doc.error().Text().starts_with("json: ")) << doc.error().Text();
  check(texts(150000, "after a failure "), 150000, "after a failure ");
}

// A document that holds every kind of value the tape stores, at every depth
// it nests them: numbers of each kind and at their edges, texts empty, escaped,
// beyond the ASCII range and long, and containers empty and full.
constexpr std::string_view kGoldenDocument = R"({
  "nothing": null, "yes": true, "no": false,
  "ints": [0, -1, 9223372036854775807, -9223372036854775808],
  "uints": [9223372036854775808, 18446744073709551615],
  "doubles": [0.5, -0.0, 1e300, 2.2250738585072014e-308, 3.0],
  "texts": ["", "a", "tab\tquote\"slash\\", "\u00e9\ud83d\ude00", "ŞĞÜİ",
            "a text long enough to cross more than one word of the string buffer"],
  "empty": {"array": [], "object": {}},
  "nested": [[[{"deep": [1, {"deeper": "x"}]}]], {"": ""}],
  "items": [{"code": "ABC-1", "id": 1, "labels": [{"name": "bug"}]},
            {"code": "ABC-2", "id": 2, "labels": []}]
})";

// Walks `e` through simdjson's own accessors and `n` through the tape, side
// by side, and reports the first place where they disagree.
void ExpectTapeAgrees(simdjson::dom::element e, Node n, const std::string& where) {
  namespace dom = simdjson::dom;
  switch (e.type()) {
    case dom::element_type::NULL_VALUE:
      EXPECT_EQ(n.kind(), Node::Kind::kNull) << where;
      return;
    case dom::element_type::BOOL:
      ASSERT_EQ(n.kind(), Node::Kind::kBool) << where;
      EXPECT_EQ(n.GetBool(), e.get_bool().value_unsafe()) << where;
      return;
    case dom::element_type::INT64:
      ASSERT_EQ(n.kind(), Node::Kind::kInt64) << where;
      EXPECT_EQ(n.GetInt64(), e.get_int64().value_unsafe()) << where;
      return;
    case dom::element_type::UINT64:
      ASSERT_EQ(n.kind(), Node::Kind::kUint64) << where;
      EXPECT_EQ(n.GetUint64(), e.get_uint64().value_unsafe()) << where;
      return;
    case dom::element_type::DOUBLE:
      ASSERT_EQ(n.kind(), Node::Kind::kDouble) << where;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(n.GetDouble()), std::bit_cast<std::uint64_t>(e.get_double().value_unsafe()))
          << where;
      return;
    case dom::element_type::STRING:
      ASSERT_EQ(n.kind(), Node::Kind::kString) << where;
      EXPECT_EQ(n.GetString(), e.get_string().value_unsafe()) << where;
      return;
    case dom::element_type::ARRAY: {
      ASSERT_EQ(n.kind(), Node::Kind::kArray) << where;
      dom::array array = e.get_array().value_unsafe();
      EXPECT_EQ(n.size(), array.size()) << where;
      ElementCursor elements(n);
      std::size_t i = 0;
      Node got;
      for (dom::element want : array) {
        ASSERT_TRUE(elements.Next(got)) << where << " ends before element " << i;
        ExpectTapeAgrees(want, got, where + "[" + std::to_string(i++) + "]");
      }
      EXPECT_FALSE(elements.Next(got)) << where << " runs past element " << i;
      return;
    }
    case dom::element_type::OBJECT: {
      ASSERT_EQ(n.kind(), Node::Kind::kObject) << where;
      dom::object object = e.get_object().value_unsafe();
      EXPECT_EQ(n.size(), object.size()) << where;
      MemberCursor members(n);
      Member got;
      for (dom::key_value_pair want : object) {
        ASSERT_TRUE(members.Next(got)) << where << " ends before " << want.key;
        EXPECT_EQ(got.key, want.key) << where;
        ExpectTapeAgrees(want.value, got.value, where + "." + std::string(want.key));
      }
      EXPECT_FALSE(members.Next(got)) << where << " runs past its last member";
      return;
    }
  }
  ADD_FAILURE() << where << ": a kind the walk does not know";
}

// The reader walks the parser's tape itself; walked through the parser's own
// accessors, a document must read the same, value for value and in the same
// order. This is what to run first against another version of simdjson.
TEST(JsonReader, TheTapeReadsAsTheParserDoes) {
  ASSERT_TRUE(LoadSimdjson());
  simdjson::dom::parser parser;
  auto parsed = parser.parse(kGoldenDocument.data(), kGoldenDocument.size());
  ASSERT_FALSE(parsed.error()) << SimdjsonErrorMessage(parsed.error());
  // The reader's own parse, and a node over the caller's parser.
  auto doc = Parse(kGoldenDocument);
  ASSERT_TRUE(doc) << doc.error().Text();
  ExpectTapeAgrees(parsed.value_unsafe(), doc->root(), "root");
  Tape tape;
  ExpectTapeAgrees(parsed.value_unsafe(), NodeOf(parsed.value_unsafe(), tape), "root");
}

TEST(JsonReader, LimitsNesting) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(DecodeAs<Value>(nested(kMaxDepth)));
  EXPECT_FALSE(DecodeAs<Value>(nested(kMaxDepth + 1)));
  EXPECT_FALSE(Parse(nested(200000)));
}

TEST(JsonReader, Integers) {
  struct Case {
    const char* in;
    bool ok;
    std::int64_t want;
  } cases[] = {
      {"5", true, 5},
      {"-0", true, 0},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"null", true, 42},  // untouched
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"1.0", false, 0},
      {"1e2", false, 0},
      {"1.5", false, 0},
      {"\"5\"", false, 0},
      {"true", false, 0},
      {"[5]", false, 0},
  };
  for (const auto& c : cases) {
    auto v = DecodeAs<std::int64_t>(c.in, 42);
    EXPECT_EQ(v.has_value(), c.ok) << c.in;
    if (v && c.ok) {
      EXPECT_EQ(*v, c.want) << c.in;
    }
  }
  auto frac = DecodeAs<std::int64_t>("1.5");
  ASSERT_FALSE(frac);
  EXPECT_EQ(frac.error().Text(), "json: cannot unmarshal number 1.5 into value of type integer");
  EXPECT_EQ(DecodeAs<std::int64_t>("1e2").error().Text(),
            "json: cannot unmarshal number 100.0 into value of type integer");
  EXPECT_FALSE(DecodeAs<std::int32_t>("2147483648"));
  EXPECT_EQ(DecodeAs<std::int32_t>("-2147483648").value(), INT32_MIN);
}

TEST(JsonReader, OtherLeaves) {
  EXPECT_EQ(DecodeAs<double>("1").value(), 1.0);
  EXPECT_EQ(DecodeAs<double>("18446744073709551615").value(), 18446744073709551615.0);
  EXPECT_FALSE(DecodeAs<double>("\"1\""));
  EXPECT_EQ(DecodeAs<std::string>("null", "kept").value(), "kept");
  EXPECT_EQ(DecodeAs<std::string>(R"("a\"b")").value(), "a\"b");
  EXPECT_EQ(DecodeAs<std::string>("1").error().Text(),
            "json: cannot unmarshal number into value of type string");
  EXPECT_EQ(DecodeAs<bool>("true").value(), true);
  EXPECT_EQ(DecodeAs<bool>("null", true).value(), true);
  EXPECT_FALSE(DecodeAs<bool>("1"));
  EXPECT_EQ(DecodeAs<Email>(R"("not an address")").value().text, "not an address");
  EXPECT_EQ(DecodeAs<Value>("null", Value("x")).value(), Value());
}

TEST(JsonReader, Dates) {
  EXPECT_EQ(DecodeAs<Date>(R"("2024-02-29")").value(), (Date{2024, 2, 29}));
  EXPECT_EQ(DecodeAs<Date>("null", Date{2020, 5, 6}).value(), (Date{2020, 5, 6}));
  const char* refused[] = {R"("2023-02-29")", R"("2023-2-1")", R"("2023-02-01T00:00:00Z")",
                           R"("20230201")", R"("")", "20230201"};
  for (const char* in : refused) EXPECT_FALSE(DecodeAs<Date>(in)) << in;
}

TEST(JsonReader, DateTimes) {
  struct Case {
    const char* in;
    const char* written;  // nullptr: refused
  } cases[] = {
      {R"("2023-01-02T03:04:05Z")", R"("2023-01-02T03:04:05Z")"},
      {R"("2023-01-02T03:04:05+00:00")", R"("2023-01-02T03:04:05Z")"},
      {R"("2023-01-02T03:04:05.120-07:00")", R"("2023-01-02T03:04:05.12-07:00")"},
      {R"("2023-01-02T03:04:05.1234567891+05:30")", R"("2023-01-02T03:04:05.123456789+05:30")"},
      {"null", R"("0001-01-01T00:00:00Z")"},
      {R"("2023-01-02T03:04:05+24:00")", nullptr},
      {R"("2023-01-02T03:04:05")", nullptr},
      {R"("2023-01-02 03:04:05Z")", nullptr},
      {R"("2023-01-02T03:04:05.Z")", nullptr},
      {R"("2023-01-02T24:00:00Z")", nullptr},
      {"1672628645", nullptr},
  };
  for (const auto& c : cases) {
    auto t = DecodeAs<DateTime>(c.in);
    ASSERT_EQ(t.has_value(), c.written != nullptr) << c.in;
    if (t) {
      EXPECT_EQ(Encode(*t).value(), c.written) << c.in;
    }
  }
}

TEST(JsonReader, Bytes) {
  struct Case {
    const char* in;
    bool ok;
    bool filled;
    std::string data;
  } cases[] = {
      {"null", true, false, ""},
      {R"("")", true, true, ""},
      {R"("aGk=")", true, true, "hi"},
      {R"("aGVsbG8h")", true, true, "hello!"},
      {R"("aGVs\nbG8h")", true, true, "hello!"},
      {"[104, 105]", true, true, "hi"},
      {R"("aGk")", false, false, ""},
      {R"("aG k=")", false, false, ""},
      {R"("aGk=aGk=")", false, false, ""},
      {R"("aGk-")", false, false, ""},
      {"[256]", false, false, ""},
      {"5", false, false, ""},
  };
  for (const auto& c : cases) {
    auto b = DecodeAs<Bytes>(c.in, Bytes("old"));
    ASSERT_EQ(b.has_value(), c.ok) << c.in;
    if (!b) continue;
    EXPECT_EQ(b->filled(), c.filled) << c.in;
    EXPECT_EQ(b->data(), c.data) << c.in;
  }
  EXPECT_EQ(Encode(Bytes()).value(), "null");
  EXPECT_EQ(Encode(Bytes("")).value(), R"("")");
  EXPECT_EQ(Encode(Bytes(std::string("\xff\x00\x01", 3))).value(), R"("/wAB")");
  EXPECT_EQ(Encode(Bytes("ab")).value(), R"("YWI=")");
}

}  // namespace
}  // namespace tavro::json
