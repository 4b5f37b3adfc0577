// edit, mv, assign, comment, check and link run through the whole command
// tree against the loopback service, with the editor and git replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_io.h"
#include "cmd/tavro/app.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/item/change.h"
#include "cmd/tavro/item/checklist.h"
#include "tests/support/work_session.h"

namespace tavro::cmd {
namespace {

using testing::Reply;

// The description every expected editor text is built from; it lacks the trailing "\n" the
// service's description has, so "Fix login\n\n" + kDescription + "\n\n" equals the title, a blank
// line, the fetched description and one more "\n". Its four lines hold three checklist lines,
// since "text" has no mark.
constexpr const char* kDescription = "- [ ] one\ntext\n2. [x] two\n+ [X] three";

// Runs whole commands in-process against the fixture's `service`; each test changes only the
// members below (`changed`, `editor_answer`, `branch`) and reads back `edited`, `Patches()` or
// `Sent()`.
class ChangeCommands : public testing::SignedInCommandTest {
 protected:
  void SetUp() override {
    SignedInCommandTest::SetUp();
    // The fetched item reports 2 of 3 checklist lines done, and its description ticks the second
    // and third lines, which the check tests flip.
    service.On("GET", "/v1/ws/acme/items/ABC-12", Reply::Json(200, R"({"code":"ABC-12",
      "title":"Fix login","projectId":1,"checklist":{"done":2,"total":3},
      "description":"- [ ] one\ntext\n2. [x] two\n+ [X] three\n"})"));
    // The reply is built from `changed` when the request arrives, so a test that reassigns
    // `changed` between runs, as Assign does, changes what the next PATCH answers.
    service.On("PATCH", "/v1/ws/acme/items/ABC-12",
               [this](const testing::RecordedRequest&) { return Reply::Json(200, changed); });
    service.On("GET", "/v1/ws/acme/projects/1/states", Reply::Json(200, R"({"states":[
      {"id":10,"name":"todo","label":"Todo","category":"todo"},
      {"id":11,"name":"doing","label":"In progress","category":"in_progress"}]})"));
    // The only member is Ada with userId 1, so "ada lovelace" can resolve to ownerId 1.
    service.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":1,"userCode":"ADA","fullname":"Ada Lovelace","status":"active"}]})"));
    service.On("POST", "/v1/ws/acme/items/ABC-12/comments",
               Reply::Json(201, R"({"comments":[]})"));
    // appUrl is what puts the second line of kChangedReport together; when this request fails the
    // line is left out.
    service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  }

  // Gives the command tree string streams in place of the terminal and replaces the editor and
  // git, so no process is started.
  Env Environment(io::Reader& in, io::Writer& out, io::Writer& err) {
    return Env{
        .in = &in,
        .out = &out,
        .err_out = &err,
        .editor = [this](std::string_view text) -> Result<Draft> {
          // Records each text the editor is shown, whether or not it then fails, so tests see both
          // that it ran and what it was given.
          edited.emplace_back(text);
          if (!editor_answer) return Fail(editor_answer.error());
          return Draft(*editor_answer);
        },
        .git = [this](const std::vector<std::string>& args) -> Result<std::string> {
          // Only `git rev-parse` is answered, with `branch`; any other git command fails and names
          // itself in the error.
          if (args[0] == "rev-parse") return branch;
          return Fail("unexpected git " + args[0]);
        },
    };
  }

  // Runs `tavro <words>` with `input` on standard input; the output, or the
  // error's text after "error: ".
  std::string Run(std::vector<std::string> words, const std::string& input = "") {
    // Reads from `input`, so an empty string is an empty standard input rather than a missing one.
    io::StringReader in(input);
    io::StringWriter out, err;
    const Env env = Environment(in, out, err);
    const cli::Command root = App(env);
    // The word list is argv as the program would see it, so "tavro" takes the program name's place
    // in front.
    words.insert(words.begin(), "tavro");
    auto r = cli::Run(Context::Background(), root, words, {in, out, err});
    // Whatever was printed before the failure stays in front of the error text; most error cases
    // expect only "error: …", so they also check that nothing was printed first.
    if (!r) return out.str() + "error: " + r.error().Text();
    return out.str();
  }

  // Only PATCHes of ABC-12 in the order sent; tests clear the recorded requests between cases so
  // each case sees its own.
  std::vector<std::string> Patches() {
    std::vector<std::string> bodies;
    for (const auto& r : Sent("PATCH", "/v1/ws/acme/items/ABC-12")) bodies.push_back(r.body);
    return bodies;
  }

  // The PATCH reply's title "Changed" is why kChangedReport names the item "Changed" whatever was
  // sent, and its 3/3 checklist is why every check reports "3/3 done".
  std::string changed = R"({"code":"ABC-12","title":"Changed","stateLabel":"In progress",
    "ownerName":"Ada","checklist":{"done":3,"total":3}})";
  // An empty text, so a test that does not set the answer gets an editor that empties the file.
  Result<std::string> editor_answer = std::string();
  std::vector<std::string> edited;
  // By default git fails, so no branch names an item unless a test sets one.
  Result<std::string> branch = Fail("exit status 128");
};

// "Changed" then the code and the title from the reply; the link is appUrl + "/w/acme/items/" +
// the code.
constexpr const char* kChangedReport =
    "Changed ABC-12 Changed\n  https://app.example/w/acme/items/ABC-12\n";

// Each body holds just the fields given, in the order of their names ("due" before "title" though
// --due came first), and text from a flag is sent untrimmed ("Fix login ") while text read by -d -
// is trimmed (" \n from stdin\n\n" becomes "from stdin").
TEST_F(ChangeCommands, EditSendsOnlyTheFlagsGiven) {
  const struct {
    std::vector<std::string> words;
    std::string input;
    std::string body;
  } cases[] = {
      {{"edit", "ABC-12", "--priority", "high"}, "", R"({"priority":"high"})"},
      {{"edit", "abc-12", "--title=Fix login "}, "", R"({"title":"Fix login "})"},
      {{"edit", "ABC-12", "-d", "-"}, " \n from stdin\n\n", R"({"description":"from stdin"})"},
      {{"edit", "ABC-12", "-d", ""}, "", R"({"description":""})"},
      {{"edit", "ABC-12", "--priority", "urgent"}, "", R"({"priority":"urgent"})"},
      {{"item", "edit", "ABC-12", "--due", "2024-06-01", "--title", "T"}, "",
       R"({"due":"2024-06-01","title":"T"})"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    EXPECT_EQ(Run(c.words, c.input), kChangedReport) << c.words.back();
    EXPECT_EQ(Patches(), std::vector<std::string>{c.body});
  }
  // Each case gives flags, so the editor is never opened.
  EXPECT_TRUE(edited.empty());
}

// An item cannot lose its title through a flag any more than through the
// editor or `new`.
TEST_F(ChangeCommands, EditRefusesAnEmptyTitleBeforeAskingAnything) {
  // Empty and blank titles alike are refused before any request, the GET of the item included,
  // even with another valid flag beside them.
  for (const std::string title : {"", " ", "\t\n"}) {
    SCOPED_TRACE("[" + title + "]");
    service.ClearRequests();
    EXPECT_EQ(Run({"edit", "ABC-12", "--title=" + title, "--priority", "high"}),
              "error: a title is needed");
    EXPECT_TRUE(service.Requests().empty());
  }
}

// Standard input was asked for; when it gives nothing (a file that was
// not there), the description is not cleared: `-d ""` does that.
TEST_F(ChangeCommands, EditRefusesAnEmptyDescriptionOnStandardInput) {
  // No input and blank input get the same refusal; the explicit -d "" that follows does clear the
  // description.
  for (const std::string input : {"", " \n\t\n"}) {
    service.ClearRequests();
    EXPECT_EQ(Run({"edit", "ABC-12", "-d", "-", "--priority", "high"}, input),
              "error: an empty description on standard input (-d \"\" clears the description)");
    EXPECT_TRUE(service.Requests().empty());
  }
  EXPECT_EQ(Run({"edit", "ABC-12", "-d", ""}), kChangedReport);
  EXPECT_EQ(Patches(), std::vector<std::string>{R"({"description":""})"});
}

TEST_F(ChangeCommands, EditWithABadDueDateSendsNothing) {
  // rfind from position 0 only tests that the output starts with "error: ".
  EXPECT_EQ(Run({"edit", "ABC-12", "--title", "T", "--due", "someday"}).rfind("error: ", 0), 0u);
  EXPECT_TRUE(Patches().empty());
}

// The reply has no "ai" key, so output that begins with one is the item encoded again rather than
// the reply's text; one line, its only newline at the end.
TEST_F(ChangeCommands, EditJsonIsTheChangedItemAlone) {
  const std::string out = Run({"--json", "edit", "ABC-12", "--title", "x"});
  EXPECT_TRUE(out.starts_with(R"({"ai":null,)")) << out;
  EXPECT_NE(out.find(R"("title":"Changed")"), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

// Without the app's address the change still succeeds and reports, only without its link line.
TEST_F(ChangeCommands, EditWithoutAddressStillReports) {
  service.On("GET", "/v1/cli", Reply::Json(500, R"({"code":"down","message":"no"})"));
  EXPECT_EQ(Run({"edit", "ABC-12", "--title", "x"}), "Changed ABC-12 Changed\n");
}

// The editor's text is read by ReadEditorText: blank lines before the title are skipped, the first
// line is the title and the rest is the description, both trimmed, and a change to either sends
// both fields.
TEST_F(ChangeCommands, EditInTheEditor) {
  const std::string unchanged = std::string("Fix login\n\n") + kDescription + "\n\n";
  const struct {
    std::string answer;
    std::string out;
    std::vector<std::string> patches;
  } cases[] = {
      {unchanged, "Nothing changed.\n", {}},
      {"\n\r\nFix login\n" + std::string(kDescription) + "  ", "Nothing changed.\n", {}},
      {"\n\nNew title  \n\n  new text \n", kChangedReport,
       {R"({"description":"new text","title":"New title"})"}},
      {"Fix login\n\nonly this", kChangedReport,
       {R"({"description":"only this","title":"Fix login"})"}},
      {"Fix login", kChangedReport, {R"({"description":"","title":"Fix login"})"}},
      {" \t \nbody", "error: a title is needed", {}},
      {"", "error: a title is needed", {}},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    edited.clear();
    editor_answer = c.answer;
    EXPECT_EQ(Run({"edit", "ABC-12"}), c.out) << c.answer;
    EXPECT_EQ(Patches(), c.patches) << c.answer;
    // Every case shows the editor the same text, whatever it answers.
    EXPECT_EQ(edited, std::vector<std::string>{std::string("Fix login\n\n") + kDescription + "\n\n"});
  }
  editor_answer = unchanged;
  // An unchanged edit prints the plain sentence even under --json.
  EXPECT_EQ(Run({"--json", "edit", "ABC-12"}), "Nothing changed.\n");
}

// The editor's error text becomes the command's error, and nothing is sent.
TEST_F(ChangeCommands, EditorFailureChangesNothing) {
  editor_answer = Fail("exit status 1");
  EXPECT_EQ(Run({"edit", "ABC-12"}), "error: exit status 1");
  EXPECT_TRUE(Patches().empty());
}

// The code is taken from the branch "feature/abc-12-fix-login", prefix and all, and upper-cased;
// "main" holds none, so the code must be given.
TEST_F(ChangeCommands, EditTakesTheCodeFromTheBranch) {
  branch = std::string("feature/abc-12-fix-login");
  EXPECT_EQ(Run({"edit", "--priority", "low"}), kChangedReport);
  EXPECT_EQ(Patches(), std::vector<std::string>{R"({"priority":"low"})"});
  branch = std::string("main");
  EXPECT_EQ(Run({"edit", "--priority", "low"}), "error: give the item's code");
}

TEST_F(ChangeCommands, Mv) {
  EXPECT_EQ(Run({"mv", "abc-12", "in", "progress"}), "ABC-12 is now In progress\n");
  EXPECT_EQ(Run({"item", "move", "ABC-12", "TODO"}), "ABC-12 is now In progress\n");
  EXPECT_EQ(Patches(), (std::vector<std::string>{R"({"stateId":11})", R"({"stateId":10})"}));

  service.ClearRequests();
  EXPECT_EQ(Run({"mv", "ABC-12"}), "error: give the item's code and a state");
  // An unknown state fails before any PATCH, as does a missing one.
  EXPECT_EQ(Run({"mv", "ABC-12", "nowhere"}).rfind("error: ", 0), 0u);
  EXPECT_TRUE(Patches().empty());

  const std::string json = Run({"mv", "--json", "ABC-12", "todo"});
  EXPECT_TRUE(json.starts_with(R"({"ai":null,)")) << json;
}

// With the code from the branch, both words are the state, not a code and a state.
TEST_F(ChangeCommands, MvOnTheBranchTakesEveryWordAsTheState) {
  branch = std::string("abc-12-fix");
  EXPECT_EQ(Run({"mv", "in", "progress"}), "ABC-12 is now In progress\n");
  EXPECT_EQ(Patches(), std::vector<std::string>{R"({"stateId":11})"});
}

// The name printed comes from the reply's ownerName, and a reply without one reads as no owner.
TEST_F(ChangeCommands, Assign) {
  const struct {
    std::vector<std::string> words;
    std::string reply;
    std::string out;
    std::string body;
  } cases[] = {
      {{"assign", "ABC-12", "None"}, R"({"code":"ABC-12"})", "ABC-12 has no owner\n",
       R"({"ownerId":null})"},
      {{"assign", "abc-12", "me"}, R"({"code":"ABC-12","ownerName":"Me"})", "ABC-12 is Me's\n",
       R"({"ownerId":42})"},
      {{"item", "assign", "ABC-12", "ada", "lovelace"}, R"({"code":"ABC-12","ownerName":"Ada"})",
       "ABC-12 is Ada's\n", R"({"ownerId":1})"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    changed = c.reply;
    EXPECT_EQ(Run(c.words), c.out);
    EXPECT_EQ(Patches(), std::vector<std::string>{c.body});
    // Assign sends the PATCH without fetching the item first.
    EXPECT_TRUE(Sent("GET", "/v1/ws/acme/items/ABC-12").empty()) << "no fetch before";
  }
  service.ClearRequests();
  EXPECT_EQ(Run({"assign", "ABC-12"}), "error: give the item's code and a person");
  EXPECT_EQ(Run({"assign", "ABC-12", "nobody"}).rfind("error: ", 0), 0u);
  EXPECT_TRUE(Patches().empty());
  EXPECT_TRUE(Run({"assign", "--json", "ABC-12", "none"}).starts_with(R"({"ai":null,)"));
}

// Words are joined and trimmed, "-" reads and trims standard input, and without text, or with only
// a blank word under --json, the editor is opened on an empty text and its trimmed answer is sent.
TEST_F(ChangeCommands, Comment) {
  const struct {
    std::vector<std::string> words;
    std::string input;
    std::string editor;
    std::string body;
  } cases[] = {
      {{"comment", "abc-12", "Looks", "good "}, "", "", "Looks good"},
      {{"comment", "ABC-12", "-"}, "\n  from\nstdin \n", "", "from\nstdin"},
      {{"comment", "ABC-12"}, "", "\n typed \n", "typed"},
      {{"--json", "item", "comment", "ABC-12", " "}, "", "typed", "typed"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    edited.clear();
    editor_answer = c.editor;
    EXPECT_EQ(Run(c.words, c.input), "Commented on ABC-12\n");
    auto sent = Sent("POST", "/v1/ws/acme/items/ABC-12/comments");
    ASSERT_EQ(sent.size(), 1u);
    // The body is encoded with json::Encode, so text with newlines is compared in its escaped
    // form.
    EXPECT_EQ(sent[0].body, R"({"body":)" + json::Encode(c.body).value() + R"(,"parentId":null})");
    // The editor, when used, is shown an empty text for a comment.
    EXPECT_EQ(edited, c.editor.empty() ? std::vector<std::string>{} : std::vector<std::string>{""});
  }
}

// A blank editor answer and a blank standard input are refused with different messages; a failing
// editor passes its error on; none of the three posts.
TEST_F(ChangeCommands, CommentThatStaysEmptyIsNotSent) {
  editor_answer = std::string(" \n\t");
  EXPECT_EQ(Run({"comment", "ABC-12"}), "error: an empty comment");
  EXPECT_EQ(Run({"comment", "ABC-12", "-"}, "  \n"), "error: an empty comment on standard input");
  editor_answer = Fail("cannot start vi");
  EXPECT_EQ(Run({"comment", "ABC-12"}), "error: cannot start vi");
  EXPECT_TRUE(Sent("POST", "/v1/ws/acme/items/ABC-12/comments").empty());
}

// On the item's branch a first word that reads as a mistyped code would
// have the comment posted on the branch's item in place of the one meant;
// any other first word is text, and after the code any word is.
TEST_F(ChangeCommands, CommentOnTheBranchRefusesAMistypedCode) {
  // The branch names ABC-12, so a first word is only a code when given; words that look like a
  // mistyped code (ABC9, abc9, ABC-9x, XYZ-3:) are refused, while ABC9x and Looks start the text.
  branch = std::string("abc-12-fix-login");
  const struct {
    std::vector<std::string> words;
    std::string out;
    std::string body;  // sent, when not empty
  } cases[] = {
      {{"comment", "ABC9", "please", "check"},
       "error: ABC9 is not an item code: to comment on ABC-12 with a text that begins with it, "
       "give the code first (tavro comment ABC-12 ABC9 \u2026)"},
      {{"comment", "abc9"},
       "error: abc9 is not an item code: to comment on ABC-12 with a text that begins with it, "
       "give the code first (tavro comment ABC-12 abc9 \u2026)"},
      {{"item", "comment", "ABC-9x", "again"},
       "error: ABC-9x is not an item code: to comment on ABC-12 with a text that begins with it, "
       "give the code first (tavro comment ABC-12 ABC-9x \u2026)"},
      {{"comment", "XYZ-3:", "see", "there"},
       "error: XYZ-3: is not an item code: to comment on ABC-12 with a text that begins with it, "
       "give the code first (tavro comment ABC-12 XYZ-3: \u2026)"},
      {{"comment", "ABC-12", "ABC9", "please"}, "Commented on ABC-12\n", "ABC9 please"},
      {{"comment", "ABC9x", "is", "a", "model"}, "Commented on ABC-12\n", "ABC9x is a model"},
      {{"comment", "Looks", "good"}, "Commented on ABC-12\n", "Looks good"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    EXPECT_EQ(Run(c.words), c.out) << c.words[1];
    auto sent = Sent("POST", "/v1/ws/acme/items/ABC-12/comments");
    ASSERT_EQ(sent.size(), c.body.empty() ? 0u : 1u) << c.words[1];
    // The expected body is joined unescaped, which holds because none of these texts has a
    // character JSON would escape.
    for (const auto& r : sent) EXPECT_EQ(r.body, R"({"body":")" + c.body + R"(","parentId":null})");
  }
  // Every case gives text on the command line, so the editor never runs.
  EXPECT_TRUE(edited.empty());
  branch = std::string("main");
  service.On("POST", "/v1/ws/acme/items/ABC9/comments", Reply::Json(201, R"({"comments":[]})"));
  // Without a branch ABC9 is taken as the code, and the comment goes to ABC9.
  EXPECT_EQ(Run({"comment", "ABC9", "hi"}), "Commented on ABC9\n") << "off a branch, as typed";
}

// A code with no dash or digit is still upper-cased, "foo" to FOO.
TEST_F(ChangeCommands, CommentCapitalisesACodeOfAnyForm) {
  service.On("POST", "/v1/ws/acme/items/FOO/comments", Reply::Json(201, R"({"comments":[]})"));
  EXPECT_EQ(Run({"comment", "foo", "hi"}), "Commented on FOO\n");
}

// The reply is read through a reference, so reassigning `reply` changes the next answer.
TEST_F(ChangeCommands, Link) {
  std::string reply = R"({"created":true,"link":{"url":"https://x.dev","tags":["go","ui"]}})";
  service.On("POST", "/v1/ws/acme/links",
             [&](const testing::RecordedRequest&) { return Reply::Json(200, reply); });
  // -t is given twice and split on commas into go, ui and cli; the printed tags come from the
  // reply, not from what was sent, and the word "more" after the URL does not reach the body.
  EXPECT_EQ(Run({"link", "https://x.dev", "-t", "go,ui", "-t", "cli", "--title", "T", "more"}),
            "Saved https://x.dev [go, ui]\n");
  reply = R"({"created":false,"link":{"url":"https://x.dev","tags":[]}})";
  // " a,,b" is split without trimming or dropping, giving " a", "" and "b"; a reply with created
  // false prints "Already in the pool".
  EXPECT_EQ(Run({"link", "-p", "xyz", "-d", "D", "-t", " a,,b", "https://x.dev"}),
            "Already in the pool: https://x.dev []\n");
  auto sent = Sent("POST", "/v1/ws/acme/links");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, R"({"description":"","projectId":null,)"
                          R"("tags":["go","ui","cli"],"title":"T","url":"https://x.dev"})");
  EXPECT_EQ(sent[1].body, R"({"description":"D","projectId":2,)"
                          R"("tags":[" a","","b"],"title":"","url":"https://x.dev"})");

  const std::string json = Run({"--json", "link", "https://x.dev"});
  // The reply has no authorId, so output starting with one is the link encoded again, not the
  // reply's text.
  EXPECT_TRUE(json.starts_with(R"({"authorId":0,)")) << json;
  EXPECT_NE(json.find(R"("url":"https://x.dev")"), std::string::npos) << json;

  service.ClearRequests();
  // A missing URL and an empty one are refused alike, before any POST.
  EXPECT_EQ(Run({"link"}), "error: give a URL");
  EXPECT_EQ(Run({"link", ""}), "error: give a URL");
  EXPECT_TRUE(Sent("POST", "/v1/ws/acme/links").empty());
}

// Only lines with a checklist mark are counted, so "text" is skipped; an unticked mark becomes
// "x", and a ticked one, "x" or "X", becomes a space.
TEST_F(ChangeCommands, CheckTicksTheNthChecklistLine) {
  const struct {
    std::string n;
    std::string description;
  } cases[] = {
      {"1", "- [x] one\ntext\n2. [x] two\n+ [X] three\n"},
      {"2", "- [ ] one\ntext\n2. [ ] two\n+ [X] three\n"},
      {"3", "- [ ] one\ntext\n2. [x] two\n+ [ ] three\n"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    EXPECT_EQ(Run({"check", "ABC-12", c.n}), "ABC-12: 3/3 done\n");
    EXPECT_EQ(Patches(), std::vector<std::string>{R"({"description":)" +
                                                  json::Encode(c.description).value() + "}"});
  }
  EXPECT_TRUE(Run({"check", "--json", "ABC-12", "1"}).starts_with(R"({"ai":null,)"));
}

// Out of range, zero, negative (after "--", so not a flag), not a number, missing, two words, or
// too large for a number: each gets the same message with the range.
TEST_F(ChangeCommands, CheckWithoutALineToTickSendsNothing) {
  for (std::vector<std::string> words :
       {std::vector<std::string>{"check", "ABC-12", "4"}, {"check", "ABC-12", "0"},
        {"check", "ABC-12", "--", "-1"}, {"check", "ABC-12", "two"}, {"check", "ABC-12"},
        {"check", "ABC-12", "1", "2"}, {"item", "check", "ABC-12", "99999999999999999999"}}) {
    EXPECT_EQ(Run(words), "error: give the checklist line's number: 1 \u2026 3") << words.back();
  }
  EXPECT_TRUE(Patches().empty());
  service.On("GET", "/v1/ws/acme/items/XYZ-1",
             Reply::Json(200, R"({"code":"XYZ-1","description":"- [ ] a\n"})"));
  // The description has a checklist line, but the reply carries no checklist counts, and the item
  // is called one without a checklist.
  EXPECT_EQ(Run({"check", "xyz-1", "1"}), "error: XYZ-1 has no checklist");
}

// From the branch's code, the one word is the line number.
TEST_F(ChangeCommands, CheckOnTheBranch) {
  branch = std::string("abc-12");
  EXPECT_EQ(Run({"check", "2"}), "ABC-12: 3/3 done\n");
  EXPECT_EQ(Patches(), std::vector<std::string>{
                           R"({"description":"- [ ] one\ntext\n2. [ ] two\n+ [X] three\n"})"});
}

// check takes one word after the code: on the branch a first word of two,
// or one that reads as a mistyped code, was meant as the code, and is named;
// a number, which no code is, was meant as the line, and the word after it
// is named as a word too many.
TEST_F(ChangeCommands, CheckOnTheBranchNamesTheWordItDidNotTake) {
  branch = std::string("abc-12-fix-login");
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"check", "ABC9", "2"}, "error: ABC9 is not an item code"},
      {{"check", "abc-9x", "2"}, "error: abc-9x is not an item code"},
      {{"check", "ABC9"}, "error: ABC9 is not an item code"},
      {{"check", "2", "3"},
       "error: 3 is a word too many: give one word (the branch names the item)"},
      {{"check", "2", "3", "4"},
       "error: 3 is a word too many: give one word (the branch names the item)"},
      {{"check", "foo", "2"}, "error: foo is not an item code"},
      // An empty word is no number.
      {{"check", "", "2"}, "error:  is not an item code"},
      {{"check", "two"}, "error: give the checklist line's number: 1 \u2026 3"},
      {{"check"}, "error: give the checklist line's number: 1 \u2026 3"},
      {{"check", "ABC-12", "1", "2"}, "error: give the checklist line's number: 1 \u2026 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.words), c.error) << c.words.back();
  EXPECT_TRUE(Patches().empty());
  // The cases that fail on the words alone fail before any GET; only "two", no word, and the code
  // with two words fetch the item, three in all.
  EXPECT_EQ(Sent("GET", "/v1/ws/acme/items/ABC-12").size(), 3u) << "only the last three fetch";
}

// The result is the index of the character between the brackets, "10) [ ] a" giving 5; a bullet or
// a number ending "." or ")" must be followed by whitespace, then "[ ]", "[x]" or "[X]", then
// whitespace, where "\r" counts and "\v" does not.
TEST(Checklist, LinesThatCount) {
  const struct {
    const char* line;
    std::size_t mark;
  } cases[] = {
      {"- [ ] one", 3},      {"* [x] a", 3},        {"+ [X] a", 3},
      {"  - [ ] a", 5},      {"10) [ ] a", 5},      {"2. [x] a", 4},
      {"\t+\t[X]\ta", 4},    {"- [ ]\r", 3},        {"-  [ ] a", 4},
      {"- [ ]", std::string::npos},   {"-[ ] a", std::string::npos},
      {"- [y] a", std::string::npos}, {"1 [ ] a", std::string::npos},
      {"a. [ ] a", std::string::npos}, {"- [ ]\va", std::string::npos},
      {"- [  ] a", std::string::npos}, {"", std::string::npos},
      {"  ", std::string::npos},      {"- ", std::string::npos},
      {". [ ] a", std::string::npos},
  };
  for (const auto& c : cases) EXPECT_EQ(ChecklistMark(c.line), c.mark) << c.line;
}

TEST(Checklist, TickFlipsOneMarkOnly) {
  // With "\r\n" endings "- [ ]\r" is a checklist line and is the second; with "\n" endings "- [ ]"
  // is not, so the second is "* [x] c", which is unticked.
  EXPECT_EQ(Tick("- [ ] a\r\n- [ ]\r\n* [x] c", 2).text, "- [ ] a\r\n- [x]\r\n* [x] c");
  EXPECT_EQ(Tick("- [ ] a\n- [ ]\n* [x] c", 2).text, "- [ ] a\n- [ ]\n* [ ] c");
  for (std::int64_t n : {0, -1, 3}) {
    // A number outside the checklist leaves the text as it was and sets found to false.
    Ticked t = Tick("- [ ] a\n* [x] c\n", n);
    EXPECT_FALSE(t.found);
    EXPECT_EQ(t.text, "- [ ] a\n* [x] c\n");
  }
  EXPECT_FALSE(Tick("", 1).found);
}

TEST(EditorText, RoundTrip) {
  api::Item item;
  item.Title = "Title";
  item.Description = "Body\n";
  // The editor text is the title, a blank line, the description and one more "\n".
  EXPECT_EQ(EditorText(item), "Title\n\nBody\n\n");
  const struct {
    const char* text;
    const char* title;
    const char* description;
  } cases[] = {
      {"Title\n\nBody\n\n", "Title", "Body"},
      {"\r\n\nT \r\nline 1\n line 2 ", "T", "line 1\n line 2"},
      {"  T  ", "T", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EditedItem e = ReadEditorText(c.text);
    EXPECT_EQ(e.title, c.title) << c.text;
    EXPECT_EQ(e.description, c.description) << c.text;
  }
}

}  // namespace
}  // namespace tavro::cmd
