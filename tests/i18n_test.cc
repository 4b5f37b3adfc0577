#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "i18n/format.h"
#include "i18n/i18n.h"
#include "i18n/messages.h"

namespace tavro::i18n {
namespace {

struct FormatCase {
  const char* format;
  std::vector<Arg> args;
  const char* want;
};

TEST(Format, Table) {
  const Error boom("boom");
  const FormatCase cases[] = {
      {"plain", {}, "plain"},
      {"%s has %d", {"ABC", 3}, "ABC has 3"},
      {"%d%%", {50}, "50%"},
      {"%%s", {}, "%s"},
      // Indexed verbs, and the plain verb after one takes the following argument.
      {"%s again %[1]s", {"acme"}, "acme again acme"},
      {"%[1]s %s", {"a", "b"}, "a b"},
      {"%[2]s %[1]s", {"a", "b"}, "b a"},
      {"%[2]s %s", {"a", "b", "c"}, "b c"},
      {"%[3]s", {"a"}, "%!s(BADINDEX)"},
      {"%[0]d", {1}, "%!d(BADINDEX)"},
      {"%[x]s", {"a"}, "%!s(BADINDEX)"},
      // Missing, extra and mismatched arguments.
      {"%s and %s", {"a"}, "a and %!s(MISSING)"},
      {"%d", {}, "%!d(MISSING)"},
      {"%s", {"a", "b"}, "a%!(EXTRA string=b)"},
      {"no verbs", {7, true}, "no verbs%!(EXTRA int=7, bool=true)"},
      {"%[1]s", {"a", "b"}, "a"},
      {"%d", {"foo"}, "%!d(string=foo)"},
      {"%s", {42}, "%!s(int=42)"},
      {"%d", {boom}, "%!d(error=boom)"},
      {"%x", {1}, "%!x(int=1)"},
      {"%ç", {"a"}, "%!ç(string=a)"},
      {"100%", {}, "100%!(NOVERB)"},
      // Errors show their text; other kinds print as Go's %v does.
      {"failed (%v)", {boom}, "failed (boom)"},
      {"%s", {boom}, "boom"},
      {"%v %v", {true, false}, "true false"},
      {"%v", {-42}, "-42"},
      {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
      {"%d", {size_t{7}}, "7"},
      {"%v", {1.5}, "1.5"},
      {"%v", {-2.25}, "-2.25"},
      {"%v", {0.0}, "0"},
      {"%v", {123456.0}, "123456"},
      {"%v", {1e6}, "1e+06"},
      {"%v", {1234567.0}, "1.234567e+06"},
      {"%v", {0.0001}, "0.0001"},
      {"%v", {0.00001234}, "1.234e-05"},
      {"%v", {1e100}, "1e+100"},
      {"%s", {1.5}, "%!s(float64=1.5)"},
      {"ğ %s ş", {"İ"}, "ğ İ ş"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.want) << c.format;
}

// An environment made of a table; unset variables are absent.
GetEnv EnvOf(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(Language, FirstNonEmptyCandidateDecides) {
  struct Case {
    const char* preference;
    std::map<std::string, std::string> env;
    const char* want;
  };
  const Case cases[] = {
      {"", {}, "en"},
      {"", {{"LANG", "tr_TR.UTF-8"}}, "tr"},
      {"de", {{"LANG", "tr_TR.UTF-8"}}, "en"},
      {"tr", {{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, "tr"},
      {"TR_tr", {}, "tr"},
      {"Tr-TR", {}, "tr"},
      {"", {{"LC_ALL", "C"}, {"LANG", "tr_TR.UTF-8"}}, "en"},
      {"", {{"LC_ALL", "TR"}}, "tr"},
      {"", {{"LC_MESSAGES", "tr_TR"}, {"LANG", "en_GB"}}, "tr"},
      {"", {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "tr"}}, "tr"},
      {"", {{"LC_ALL", "en_US"}, {"LC_MESSAGES", "tr_TR"}}, "en"},
      {"", {{"LANG", "Turkish_Turkey.1254"}}, "en"},
      {"", {{"LANG", "t"}}, "en"},
  };
  for (const auto& c : cases) {
    std::string where = std::string("preference '") + c.preference + "'";
    for (const auto& [k, v] : c.env) where += ", " + k + "=" + v;
    EXPECT_EQ(DetectLang(c.preference, EnvOf(c.env)), c.want) << where;
  }
}

TEST(Language, UseSwitchesTheTexts) {
  Use("tr");
  EXPECT_EQ(Lang(), "tr");
  EXPECT_EQ(T("error"), "hata:");
  EXPECT_EQ(T("err.notSignedInWs", "acme"),
            "acme alanına giriş yapılmamış: tavro login --ws acme çalıştırın");
  Use("de");
  EXPECT_EQ(Lang(), "en");
  EXPECT_EQ(T("error"), "error:");
  EXPECT_EQ(T("err.notSignedInWs", "acme"), "not signed in to acme: run tavro login --ws acme");
}

TEST(Language, UseWithoutPreferenceReadsTheEnvironment) {
  const char* saved = std::getenv("LC_ALL");
  std::string before = saved ? saved : "";
  setenv("LC_ALL", "tr_TR.UTF-8", 1);
  Use("");
  EXPECT_EQ(Lang(), "tr");
  Use("en_US");
  EXPECT_EQ(Lang(), "en");
  if (saved)
    setenv("LC_ALL", before.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST(Lookup, Fallbacks) {
  Use("tr");
  // A key built at run time without an entry shows the key, unformatted or not.
  EXPECT_EQ(T("priority.someday"), "priority.someday");
  EXPECT_EQ(T("no.such.key", 1), "no.such.key%!(EXTRA int=1)");
  // Without arguments a text stays as it is, percent signs included.
  EXPECT_EQ(T("login.done"), "%s alanına %s olarak giriş yapıldı (%s tarihine kadar).");
  EXPECT_EQ(T("50% of %s"), "50% of %s");
  EXPECT_EQ(T("ls.head"), "KOD\tDURUM\tÖNCELİK\tSAHİP\tBAŞLIK");
  Use("en");
  EXPECT_EQ(T("ls.head"), "CODE\tSTATE\tPRIORITY\tOWNER\tTITLE");
  EXPECT_EQ(T("ai.confirm", "ABC", 3), "ABC: create 3 items?");

  const Message english_only{"k", "english", ""};
  const Message empty{"k", "", ""};
  EXPECT_EQ(Choose(&english_only, "tr", "k"), "english");
  EXPECT_EQ(Choose(&english_only, "en", "k"), "english");
  EXPECT_EQ(Choose(&empty, "tr", "k"), "k");
  EXPECT_EQ(Choose(nullptr, "tr", "k"), "k");
}

// A value of an enumeration shows through the catalogue when it knows the
// value, and as the value itself, never as a key, when it does not.
TEST(Lookup, EnumerationValues) {
  struct Case {
    std::string_view lang, group, value, want;
  } cases[] = {
      {"en", "priority", "urgent", "urgent"},
      {"tr", "priority", "urgent", "acil"},
      {"tr", "project.status", "paused", "beklemede"},
      {"tr", "priority", "extreme", "extreme"},
      {"en", "project.status", "frozen", "frozen"},
      {"en", "priority", "", ""},
  };
  for (const Case& c : cases) {
    Use(c.lang);
    EXPECT_EQ(EnumText(c.group, c.value), c.want) << c.lang << " " << c.group << "." << c.value;
  }
  Use("en");
}

// The verbs of a text in order, "%%" left out: "%s", "%d", "%[1]s", ...
std::vector<std::string> VerbsOf(std::string_view text) {
  std::vector<std::string> verbs;
  size_t i = 0;
  while ((i = text.find('%', i)) != std::string_view::npos) {
    size_t end = i + 1;
    if (end < text.size() && text[end] == '[')
      end = std::min(text.find(']', end), text.size()) + 1;
    end = std::min(end + 1, text.size());  // the verb letter
    std::string_view verb = text.substr(i, end - i);
    if (verb != "%%") verbs.emplace_back(verb);
    i = end;
  }
  return verbs;
}

TEST(Catalogue, EveryKeyHasBothTextsWithTheSameVerbs) {
  const std::set<std::string> known_verbs = {"%s", "%d", "%v", "%[1]s"};
  std::set<std::string_view> keys;
  for (const Message& m : Catalogue()) {
    EXPECT_TRUE(keys.insert(m.key).second) << "duplicate " << m.key;
    EXPECT_FALSE(m.en.empty()) << m.key;
    EXPECT_FALSE(m.tr.empty()) << m.key;
    EXPECT_EQ(m.key.find(' '), std::string_view::npos) << m.key;
    auto en = VerbsOf(m.en);
    EXPECT_EQ(en, VerbsOf(m.tr)) << m.key;
    for (const auto& v : en) EXPECT_TRUE(known_verbs.contains(v)) << m.key << ": " << v;
    const auto found = FindMessage(m.key);
    ASSERT_TRUE(found) << m.key;
    EXPECT_EQ(std::tie(found->key, found->en, found->tr), std::tie(m.key, m.en, m.tr));
  }
  EXPECT_EQ(Catalogue().size(), 256u);
  EXPECT_FALSE(FindMessage("tui"));
  EXPECT_FALSE(FindMessage(""));
  EXPECT_FALSE(FindMessage("zzz"));
}

}  // namespace
}  // namespace tavro::i18n
