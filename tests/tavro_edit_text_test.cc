// The editor round trip with fake editors (shell scripts) and the text of a
// command from its arguments or standard input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text_io.h"
#include "cmd/tavro/edit_text.h"
#include "cmd/tavro/env.h"
#include "tests/support/files.h"

namespace tavro::cmd {
namespace {

using testing::ModeOf;
using testing::ReadFile;
using testing::WriteFile;

TEST(EditorCommand, VisualThenEditorThenVi) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> want;
    bool terminal = true;
  } cases[] = {
      {{{"VISUAL", "code --wait"}, {"EDITOR", "vim"}}, {"code", "--wait"}},
      {{{"VISUAL", ""}, {"EDITOR", "vim"}}, {"vim"}},
      {{{"EDITOR", "  emacs\t-nw  "}}, {"emacs", "-nw"}},
      {{}, {"vi"}},
      {{{"VISUAL", ""}, {"EDITOR", ""}}, {"vi"}},
      // Blanks alone name no program: the next choice serves.
      {{{"VISUAL", "   "}, {"EDITOR", "nano"}}, {"nano"}},
      // No quoting rules: quotes are part of the words.
      {{{"VISUAL", "\"my editor\" -w"}}, {"\"my", "editor\"", "-w"}},
      // vi needs a terminal; an editor the user named does not.
      {{}, {}, false},
      {{{"VISUAL", " "}, {"EDITOR", ""}}, {}, false},
      {{{"VISUAL", "code --wait"}}, {"code", "--wait"}, false},
      {{{"EDITOR", "sh fill.sh"}}, {"sh", "fill.sh"}, false},
  };
  for (const Case& c : cases) {
    auto lookup = [&](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(EditorCommand(c.terminal, lookup), c.want);
  }
}

class EditText : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavro-edit-test-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    tmp_ = dir_ / "tmp";
    std::filesystem::create_directories(tmp_);
    old_tmpdir_ = getenv("TMPDIR") ? std::optional<std::string>(getenv("TMPDIR")) : std::nullopt;
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_)
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::filesystem::remove_all(dir_);
  }

  // A fake editor: a script that records its arguments and the file's mode,
  // then runs `body` with the file's path in $f.
  std::string Editor(const std::string& body) {
    const std::string path = (dir_ / "editor.sh").string();
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + (dir_ / "args").string() +
                        "'\nf=\"$1\"; [ -n \"$2\" ] && f=\"$2\"\nstat -c %a \"$f\" > '" +
                        (dir_ / "mode").string() + "'\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  bool TempDirEmpty() const { return std::filesystem::is_empty(tmp_); }

  std::filesystem::path dir_, tmp_;
  std::optional<std::string> old_tmpdir_;
};

TEST_F(EditText, GivesBackWhatTheUserSaved) {
  {
    auto edited = EditTextWith({Editor("printf 'new\\n' >> \"$f\"")}, "old\n");
    ASSERT_TRUE(edited) << edited.error().Text();
    EXPECT_EQ(edited->Text(), "old\nnew\n");
    EXPECT_EQ(ReadFile((dir_ / "mode").string()), "600\n") << "the text is the user's alone";
    // The file holds the text until the command is done with it.
    EXPECT_EQ(ReadFile(edited->Path()), "old\nnew\n");
  }
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(EditText, AKeptDraftStaysAndIsNamed) {
  std::string path;
  {
    auto edited = EditTextWith({Editor("printf 'mine\\n' > \"$f\"")}, "");
    ASSERT_TRUE(edited) << edited.error().Text();
    path = edited->Path();
    const Error cause("422 invalid_input: Bad\n  title: too long");
    const Error kept = edited->Keep(cause);
    // The cause first, whole; the file on a line of its own below it.
    EXPECT_EQ(kept.Text(),
              "422 invalid_input: Bad\n  title: too long\nyour text is kept in " + path);
    EXPECT_TRUE(kept.Is(cause));
  }
  EXPECT_EQ(ReadFile(path), "mine\n");
  EXPECT_EQ(ModeOf(path), 0600u);
  // A text held in no file has nothing to name.
  EXPECT_EQ(Draft("text").Keep(Error("refused")).Text(), "refused");
}

// A text typed elsewhere (the guided form) gets a file as the editor's do,
// which goes with the Draft unless it is kept.
TEST_F(EditText, ADraftFileGoesUnlessKept) {
  std::string path;
  {
    auto draft = DraftFile("Title\n\nBody\n");
    ASSERT_TRUE(draft) << draft.error().Text();
    path = draft->Path();
    EXPECT_TRUE(path.starts_with(tmp_.string() + "/tavro-") && path.ends_with(".md")) << path;
    EXPECT_EQ(ReadFile(path), "Title\n\nBody\n");
    EXPECT_EQ(ModeOf(path), 0600u);
  }
  EXPECT_TRUE(TempDirEmpty());
  {
    auto draft = DraftFile("Title\n");
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->Keep(Error("down")).Text(), "down\nyour text is kept in " + draft->Path());
  }
  EXPECT_FALSE(TempDirEmpty());
}

// When no file can hold the text, the error says so and why below the
// cause, then gives the text itself to copy, without its last line end,
// which the error's own follows. A text of white space alone is nothing
// to lose and is not mentioned.
TEST(NotKept, TheCauseThenWhyThenTheText) {
  const Error cause("500 internal: boom");
  const Error unmade("open /gone/tavro-XXXXXX.md: No such file or directory");
  const Error noted = NotKept(cause, unmade, "Title\n\n  Body\nover lines\n");
  EXPECT_EQ(noted.Text(),
            "500 internal: boom\n"
            "your text could not be kept: open /gone/tavro-XXXXXX.md: No such file or directory\n"
            "here it is, to copy:\n"
            "Title\n\n  Body\nover lines");
  EXPECT_TRUE(noted.Is(cause));
  EXPECT_EQ(NotKept(cause, unmade, " \n\t\n").Text(), "500 internal: boom");
  EXPECT_EQ(NotKept(cause, unmade, "").Text(), "500 internal: boom");
}

// A file the user emptied holds nothing to lose: it goes like any other.
TEST_F(EditText, AnEmptiedDraftIsNotKept) {
  std::string path;
  {
    auto edited = EditTextWith({Editor("printf ' \\n\\t\\n' > \"$f\"")}, "old title\n");
    ASSERT_TRUE(edited) << edited.error().Text();
    path = edited->Path();
    EXPECT_EQ(edited->Keep(Error("a title is needed")).Text(), "a title is needed");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(TempDirEmpty());
}

TEST_F(EditText, FurtherWordsComeBeforeThePath) {
  auto edited = EditTextWith({Editor("true"), "--wait"}, "same\n");
  ASSERT_TRUE(edited) << edited.error().Text();
  EXPECT_EQ(edited->Text(), "same\n") << "an editor that returns at once gives the text back";
  const std::string args = ReadFile((dir_ / "args").string());
  EXPECT_TRUE(args.starts_with("--wait\n" + tmp_.string() + "/tavro-")) << args;
  EXPECT_TRUE(args.ends_with(".md\n")) << args;
  edited = Fail("done with it");
  EXPECT_TRUE(TempDirEmpty());
}

// An editor that fails is named with how it failed; the file goes when it
// holds nothing of the user's: left as it was, or blank.
TEST_F(EditText, FailuresChangeNothingAndLeaveNoFile) {
  const std::string editor = Editor("exit 3");
  auto failed = EditTextWith({editor, "-w"}, "text");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "the editor \"" + editor + " -w\" failed: exit status 3");
  EXPECT_TRUE(TempDirEmpty());

  auto blank = EditTextWith({Editor("printf ' \\n\\t' > \"$f\"; exit 1")}, "text");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().Text().find("kept"), std::string::npos) << blank.error().Text();
  EXPECT_TRUE(TempDirEmpty());

  auto missing = EditTextWith({"no-such-editor-anywhere"}, "text");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(),
            "the editor \"no-such-editor-anywhere\" failed: "
            "exec: \"no-such-editor-anywhere\": executable file not found in $PATH");
  EXPECT_TRUE(TempDirEmpty());

  auto deleted = EditTextWith({Editor("rm \"$f\"")}, "text");
  ASSERT_FALSE(deleted);
  EXPECT_NE(deleted.error().Text().find("No such file"), std::string::npos) << deleted.error().Text();
  EXPECT_TRUE(TempDirEmpty());
}

// An editor that saved the user's text and then failed leaves it as the
// service's refusal does: in its file, named below the cause.
TEST_F(EditText, AFailedEditorKeepsWhatItWrote) {
  const std::string editor = Editor("printf 'mine\\n' > \"$f\"; exit 1");
  auto failed = EditTextWith({editor}, "");
  ASSERT_FALSE(failed);
  const std::string text = failed.error().Text();
  const std::string kept = "\nyour text is kept in ";
  const std::size_t at = text.find(kept);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(0, at), "the editor \"" + editor + "\" failed: exit status 1");
  const std::string path = text.substr(at + kept.size());
  EXPECT_TRUE(path.starts_with(tmp_.string() + "/tavro-")) << path;
  EXPECT_EQ(ReadFile(path), "mine\n");
  EXPECT_EQ(ModeOf(path), 0600u);
}

// A text larger than is read back whole is still the user's work: its
// file stays, and the error names it below the cause.
TEST_F(EditText, ATextTooLargeToReadIsKeptAndNamed) {
  auto large = EditTextWith({Editor("head -c 16777217 /dev/zero | tr '\\0' a > \"$f\"")}, "text");
  ASSERT_FALSE(large);
  const std::string text = large.error().Text();
  const std::string kept = "\nyour text is kept in ";
  const std::size_t at = text.find(kept);
  ASSERT_NE(at, std::string::npos) << text;
  const std::string path = text.substr(at + kept.size());
  EXPECT_EQ(text.substr(0, at),
            "reading " + path + ": it is larger than 16 MiB, more than such a file holds");
  EXPECT_TRUE(path.starts_with(tmp_.string() + "/tavro-")) << path;
  EXPECT_EQ(std::filesystem::file_size(path), 16777217u);
  EXPECT_EQ(ModeOf(path), 0600u);

  // What is no regular file holds no text to keep.
  auto folder = EditTextWith({Editor("rm \"$f\" && mkdir \"$f\"")}, "text");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().Text().find("kept"), std::string::npos) << folder.error().Text();
}

TEST_F(EditText, NoTemporaryFolderStartsNoEditor) {
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  auto edited = EditTextWith({Editor("true")}, "text");
  ASSERT_FALSE(edited);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "args")) << "the editor must not start";
}

TEST(CommandText, ArgumentsOrStandardInput) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string want;
  } cases[] = {
      {{"-"}, "  all of\nstandard input \n\n", "all of\nstandard input"},
      {{"a", "-"}, "unread", "a -"},
      {{}, "unread", ""},
      {{"  hello ", "world  "}, "", "hello  world"},
      {{"a", "", "b"}, "", "a  b"},
  };
  for (const Case& c : cases) {
    io::StringReader in(c.input);
    Env env{.in = &in};
    auto text = ReadText(env, c.args);
    ASSERT_TRUE(text) << text.error().Text();
    EXPECT_EQ(*text, c.want);
  }
}

}  // namespace
}  // namespace tavro::cmd
