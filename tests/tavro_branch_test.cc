// Item codes in arguments and branch names, and the branch names of items.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cmd/tavro/item/branch.h"
#include "i18n/i18n.h"

namespace tavro::cmd {
namespace {

TEST(BranchNameTest, Titles) {
  const struct {
    const char* title;
    const char* name;
  } cases[] = {
      {"Fix the login page", "abc-12-fix-the-login-page"},
      {"Çalışma alanı seçimi düzelt", "abc-12-calisma-alani-secimi-duzelt"},
      {"İŞ LİSTESİ", "abc-12-is-listesi"},
      {"Işık", "abc-12-isik"},
      {"Naïve café — ½ price", "abc-12-naive-cafe-1-2-price"},
      {"straße", "abc-12-stra-e"},
      {"!!!", "abc-12"},
      {"", "abc-12"},
      {"  --Spaces -- and\thyphens--  ", "abc-12-spaces-and-hyphens"},
      // Lower-casing comes first, so the decomposed sign keeps its capitals.
      {"Widget™", "abc-12-widgetTM"},
      {"日本語 title", "abc-12-title"},
      {"ﬁle Ⅻ", "abc-12-file-xii"},
      // The 40th byte of the cut is a hyphen and goes too.
      {"Make the board view remember the last a column", "abc-12-make-the-board-view-remember-the-last-a"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
       "abc-12-abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
      {"bad \xff byte", "abc-12-bad-byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(BranchName("ABC-12", c.title), c.name) << c.title;
}

TEST(ItemCodeTest, Form) {
  const std::map<std::string, bool> cases = {
      {"ABC-12", true},
      {"abc-12", true},
      {"A1-1", true},
      {"a_b-123456789", true},
      {"ABCDEFGHIJKLMNOPQRST-1", true},   // 20 characters
      {"ABCDEFGHIJKLMNOPQRSTU-1", false}, // 21
      {"A-1", false},                     // project code of one letter
      {"1AB-2", false},
      {"_AB-2", false},
      {"AB-1234567890", false},  // ten digits
      {"AB-", false},
      {"AB-1x", false},
      {"AB-1-", false},
      {" AB-1", false},
      {"AB--1", false},
      {"AB_C", false},
      {"ÇAY-1", false},
      {"AB-١", false},  // digits other than ASCII
      {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(IsItemCode(text), want) << text;
}

// Beside the branch's item WEB-12: its project code and a number without
// the hyphen, or a code with more after its number, was meant as a code.
TEST(ItemCodeTest, MistypedBesideTheBranchsItem) {
  const std::map<std::string, bool> cases = {
      {"WEB9", true},
      {"web9", true},
      {"Web1234567890", true},
      {"WEB-9x", true},
      {"web-9:", true},
      {"XYZ-3,", true},
      {"WEB-1234567890", true},  // ten digits
      {"WEB-12-fix", true},
      {"WEB-9", false},  // a code, which names its item
      {"WEB", false},
      {"WEB9x", false},
      {"WEBS9", false},
      {"WE9", false},
      {"XYZ9", false},  // another project's code is any word
      {"WEB-", false},
      {"WEB-x", false},
      {"A-1x", false},  // no project code has one letter
      {"9", false},
      {"Looks", false},
      {"", false},
  };
  for (const auto& [word, want] : cases)
    EXPECT_EQ(ReadsAsMistypedCode(word, "WEB-12"), want) << word;
  EXPECT_TRUE(ReadsAsMistypedCode("a_b29", "A_B2-7"));
}

TEST(ItemCodeTest, InBranchName) {
  const std::map<std::string, std::string> cases = {
      {"abc-12", "ABC-12"},
      {"team/ABC-12-x", "ABC-12"},
      {"feature/abc-12-fix-login", "ABC-12"},
      {"release/rc-2", "RC-2"},
      {"fix-abc-12", ""},
      {"abc-12x", ""},
      {"main", ""},
      {"HEAD", ""},
      {"a/b/xy-7", "XY-7"},
      {"xy-1234567890", ""},
      {"x/ab-1/cd-2", "CD-2"},  // a code must end the name or a word
      {"x/ab-1-y/cd-2", "AB-1"},
      {"ab-1x/cd-2-y", "CD-2"},
      {"", ""},
  };
  for (const auto& [branch, want] : cases)
    EXPECT_EQ(CodeInBranch(branch).value_or(""), want) << branch;
}

struct FakeGit {
  Result<std::string> answer;
  std::vector<std::vector<std::string>> calls;

  GitAction Action() {
    return [this](const std::vector<std::string>& args) {
      calls.push_back(args);
      return answer;
    };
  }
};

TEST(ItemArgsTest, Cases) {
  i18n::Use("en");
  using Args = std::vector<std::string>;
  const struct {
    const char* name;
    Args args;
    Result<std::string> branch;
    std::string code;
    Args rest;
  } cases[] = {
      {"code argument is upper-cased", {"abc-12", "done"}, "main", "ABC-12", {"done"}},
      {"code argument wins over the branch", {"XYZ-3"}, "feature/abc-12-fix", "XYZ-3", {}},
      {"code from the branch keeps every argument",
       {"done"}, "feature/abc-12-fix", "ABC-12", {"done"}},
      {"code from the branch without arguments", {}, "abc-12", "ABC-12", {}},
      {"other first argument as typed", {"ab-1234567890", "x"}, "main", "ab-1234567890", {"x"}},
      {"outside a working copy", {"zz"}, Fail("exit status 128"), "zz", {}},
  };
  for (const auto& c : cases) {
    FakeGit git{c.branch, {}};
    auto found = FindItemArgs(c.args, git.Action());
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(found->code, c.code) << c.name;
    EXPECT_EQ(found->rest, c.rest) << c.name;
  }
}

// A command that takes the code alone has no use for another word: on the
// item's branch a first word not of a code's form was meant as the code.
TEST(ItemArgsTest, TheCodeAlone) {
  i18n::Use("en");
  const struct {
    std::vector<std::string> args;
    Result<std::string> branch;
    Result<std::string> code;
  } cases[] = {
      {{"abc-12"}, "feature/xyz-3-x", "ABC-12"},
      {{}, "feature/xyz-3-x", "XYZ-3"},
      {{"zz"}, "main", "zz"},
      {{"WEB9"}, "web-12-fix", Fail("WEB9 is not an item code")},
      {{"web-9x", "more"}, "web-12-fix", Fail("web-9x is not an item code")},
      {{"WEB-9", "WEB-12"}, "web-12-fix",
       Fail("WEB-12 is a word too many: give the item's code alone")},
      {{"zz", "a\nb"}, "main", Fail("a b is a word too many: give the item's code alone")},
      {{}, "main", Fail("give the item's code")},
  };
  for (const auto& c : cases) {
    FakeGit git{c.branch, {}};
    auto code = FindItemCode(c.args, git.Action());
    ASSERT_EQ(code.has_value(), c.code.has_value()) << c.branch.value_or("");
    if (code)
      EXPECT_EQ(*code, *c.code);
    else
      EXPECT_EQ(code.error().Text(), c.code.error().Text());
  }
}

TEST(ItemArgsTest, AsksGitForTheBranchOnlyWithoutACodeArgument) {
  FakeGit git{"abc-1", {}};
  ASSERT_TRUE(FindItemArgs({"XY-2"}, git.Action()));
  EXPECT_TRUE(git.calls.empty());
  ASSERT_TRUE(FindItemArgs({}, git.Action()));
  ASSERT_EQ(git.calls.size(), 1u);
  EXPECT_EQ(git.calls[0], (std::vector<std::string>{"rev-parse", "--abbrev-ref", "HEAD"}));
}

TEST(ItemArgsTest, NoCodeAnywhere) {
  i18n::Use("en");
  FakeGit git{"main", {}};
  auto found = FindItemArgs({}, git.Action());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().Text(), "give the item's code");
  // Without a git action the branch is not consulted at all.
  found = FindItemArgs({}, GitAction());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().Text(), "give the item's code");
}

// Runs the test body in a fresh empty directory and goes back after.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("tavro-git-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
};

TEST_F(InTempDir, RunGitTrimsOutputAndReportsTheExitStatus) {
  ::setenv("GIT_CEILING_DIRECTORIES", dir_.parent_path().c_str(), 1);
  auto outside = RunGit({"rev-parse", "--abbrev-ref", "HEAD"});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().Text(),
            "exit status 128: fatal: not a git repository (or any of the parent directories): .git");

  ASSERT_TRUE(RunGit({"init", "-q", "-b", "team/abc-12-x"}));
  auto head = RunGit({"symbolic-ref", "--short", "HEAD"});
  ASSERT_TRUE(head) << head.error().Text();
  EXPECT_EQ(*head, "team/abc-12-x");
  EXPECT_EQ(BranchCode(RunGit), "") << "an unborn branch has no HEAD to name";
  ASSERT_TRUE(RunGit({"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q",
                      "--allow-empty", "-m", "start"}));
  EXPECT_EQ(BranchCode(RunGit), "ABC-12");
  ::unsetenv("GIT_CEILING_DIRECTORIES");
}

TEST(RunGitTest, GitNotOnThePath) {
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", "/nonexistent", 1);
  auto r = RunGit({"--version"});
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Text().find("not found"), std::string::npos) << r.error().Text();
}

}  // namespace
}  // namespace tavro::cmd
