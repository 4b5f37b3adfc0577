// JSON values sliced from their text as sent: members and elements found by
// their punctuation, whatever the values hold.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "json/raw_json.h"

namespace tavro::json {
namespace {

TEST(RawJson, SlicesMembersAndElementsAsSent) {
  auto members = ObjectMembers(R"( { "a\u0062" : [1, {"x":"]}"}] , "c":"d\"" ,"e": -1.5e3 } )");
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0].key, "ab");
  EXPECT_EQ((*members)[0].value, R"([1, {"x":"]}"}])");
  EXPECT_EQ((*members)[1].value, R"("d\"")");
  EXPECT_EQ((*members)[2].value, "-1.5e3");
  auto elements = ArrayElements(R"([ "a,b" , {"c":[1,2]},3 ])");
  ASSERT_TRUE(elements);
  EXPECT_EQ(*elements, (std::vector<std::string_view>{R"("a,b")", R"({"c":[1,2]})", "3"}));
  EXPECT_EQ(CompactJSON("{\n  \"a b\" : [ 1,\t2 ],\n \"c\\\" d\": \"x \"\n}"),
            R"({"a b":[1,2],"c\" d":"x "})");
}

// A quote after an even run of backslashes ends the string; after an odd
// one it is part of it.
TEST(RawJson, StringsEndingInBackslashes) {
  auto members = ObjectMembers(R"({"a\\":"x\\","b":"y\\\"}","c\"d":1})");
  ASSERT_TRUE(members) << members.error().Text();
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0].key, "a\\");
  EXPECT_EQ((*members)[0].value, R"("x\\")");
  EXPECT_EQ((*members)[1].value, R"("y\\\"}")");
  EXPECT_EQ((*members)[2].key, "c\"d");
  auto picked = PickMembers(R"({"a\\":"x\\","b":"y\\\"}","c\"d":1})", {"c\"d", "none"});
  ASSERT_TRUE(picked) << picked.error().Text();
  EXPECT_EQ(*picked, (std::array<std::string_view, 2>{"1", ""}));
}

// A string value is decoded as the parser reads it, whatever it holds; one
// that needs no decoding beyond its quotes (plain text, in any script) is
// only copied, however long, rather than through the parser's buffers.
TEST(RawJson, StringValuesReadAsTheParserReadsThem) {
  const std::string texts[] = {
      R"("plain")", "\"Ay\u015fe \U0001F600 \u2028\u2029 <>&\"", R"("a\"b\\c\/d\n\t")",
      R"("\u003c\u00e9\ud83d\ude00")", R"("\ud800x")", "\"a\xFF" "b\"", "\"a\xE2\x82\"",
      R"("")", R"("a)", R"("a"b")", "\"a\x01\"", R"("a\")", R"("\x")", "1", "null", R"(["a"])",
  };
  for (const std::string& text : texts) {
    auto doc = Parse(text);
    std::optional<std::string> parsed;
    if (doc && doc->root().kind() == Node::Kind::kString) parsed = std::string(doc->root().GetString());
    EXPECT_EQ(StringValue(text), parsed) << text;
  }
  EXPECT_EQ(StringValue("\"Ay\u015fe \u2028\""), "Ay\u015fe \u2028");
}

TEST(RawJson, RefusesWhatIsNoObjectOrArray) {
  for (const char* text : {"", "[1]", R"({"a" 1})", R"({"a":1 "b":2})", R"({"a":1)", R"({a:1})",
                           R"({"a\u00":1})", R"({"a":})", R"({"a":1} {})", R"({} x)"}) {
    EXPECT_FALSE(ObjectMembers(text)) << text;
    EXPECT_FALSE(PickMembers(text, {"a"})) << text;
  }
  for (const char* text : {"", "{}", "[1 2]", "[1,", "[,]", "[] 1"}) {
    EXPECT_FALSE(ArrayElements(text)) << text;
    EXPECT_FALSE(ForEachElement(text, [](std::string_view) -> Status { return {}; })) << text;
  }
}

// The members asked for, found in one pass: the first of each name, its
// key decoded, or nothing; the others only checked.
TEST(RawJson, PicksTheMembersAskedFor) {
  auto picked = PickMembers(R"({ "b" : [1, {"a":2}], "\u0061":"x", "a":"y", "\n":0, "c" : -1 })",
                            {"a", "c", "d", "\n"});
  ASSERT_TRUE(picked) << picked.error().Text();
  EXPECT_EQ(*picked, (std::array<std::string_view, 4>{R"("x")", "-1", "", "0"}));
  auto none = PickMembers("{}", {"a"});
  ASSERT_TRUE(none);
  EXPECT_EQ((*none)[0], "");
}

// Elements one at a time, as ArrayElements lists them; the first failure of
// the callback ends the walk and is what it returns.
TEST(RawJson, WalksElementsOneAtATime) {
  std::vector<std::string_view> seen;
  const std::string_view array = R"([ "a,b" , {"c":[1,2]},3 ])";
  ASSERT_TRUE(ForEachElement(array, [&](std::string_view e) -> Status {
    seen.push_back(e);
    return {};
  }));
  EXPECT_EQ(seen, *ArrayElements(array));
  seen.clear();
  const Status stopped = ForEachElement(array, [&](std::string_view e) -> Status {
    seen.push_back(e);
    return Fail("enough");
  });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().Text(), "enough");
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace tavro::json
