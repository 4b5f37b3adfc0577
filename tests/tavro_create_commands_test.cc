// new, add and templates run through the parser against the loopback
// service, with standard input, the terminal and the form replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_io.h"
#include "cli/cli.h"
#include "cmd/tavro/edit_text.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/item/create.h"
#include "term/keys.h"
#include "term/run_form.h"
#include "tests/support/files.h"
#include "tests/support/work_session.h"

namespace tavro::cmd {
namespace {

using testing::RecordedRequest;
using testing::Reply;

// What the stand-in for the user does with a form.
enum class User { kSubmits, kDeclines, kAborts, kLosesTheTerminal };

// Every item POST in this fixture gets this reply, so the success line prints the reply's title
// "Fix login" even when the title sent differs, as with "From the form" in the form runs.
constexpr const char* kCreated = R"({"id":500,"code":"ABC-50","title":"Fix login"})";
// The second line of a plain success report, indented by two spaces. It is dropped when GET
// /v1/cli fails, and it is never written with --json.
constexpr const char* kAddress = "  https://app.example/w/acme/items/ABC-50\n";

// Registers canned replies for project 1 of workspace acme. It also swaps the connection, text
// reading, terminal check and form runner in CreateEnv, so the three commands run through the real
// parser without a terminal or editor.
class CreateCommands : public testing::SignedInCommandTest {
 protected:
  void SetUp() override {
    SignedInCommandTest::SetUp();
    // A type's initialStateId becomes the new item's stateId: TASK gives 101 and BUG gives 102.
    // EPIC's 0 makes the item take the project's state marked isInitial, 105, as the --ai runs
    // show for type 13.
    service.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
      {"id":11,"code":"TASK","label":"Task","isActive":true,"initialStateId":101},
      {"id":12,"code":"BUG","label":"Bug","isActive":true,"initialStateId":102},
      {"id":13,"code":"EPIC","label":"Epic","isActive":true,"initialStateId":0}]})"));
    // Only 105 is flagged isInitial, so it is the fallback state. State 100 is never chosen.
    service.On("GET", "/v1/ws/acme/projects/1/states", Reply::Json(200, R"({"states":[
      {"id":100},{"id":105,"isInitial":true}]})"));
    // The single member, with userCode ADA and userId 5, is how "-a ada" becomes ownerId 5 in the
    // body.
    service.On("GET", "/v1/ws/acme/members", Reply::Json(200, R"({"members":[
      {"userId":5,"userCode":"ADA","fullname":"Ada Lovelace","status":"active"}]})"));
    // Workspace label 30 and project label 33 are both searched. So "-l backend -l ui" resolves to
    // ids 30 and 33.
    service.On("GET", "/v1/ws/acme/labels", Reply::Json(200, R"({"labels":[
      {"id":30,"name":"backend","isActive":true}]})"));
    service.On("GET", "/v1/ws/acme/projects/1/labels", Reply::Json(200, R"({"labels":[
      {"id":33,"name":"ui","isActive":true}]})"));
    // Lets "--parent abc-7" resolve to parentId 77. The lower-case code on the command line still
    // matches ABC-7.
    service.On("GET", "/v1/ws/acme/items/ABC-7", Reply::Json(200, R"({"id":77,"code":"ABC-7"})"));
    // appUrl is the base of the address line. Runs that override this route with a 500 check that
    // the item is still reported.
    service.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
    service.On("POST", "/v1/ws/acme/projects/1/items", Reply::Json(201, kCreated));
  }

  // The commands get a fresh CreateEnv on every Run. tty is copied by value here, so a test must
  // set the field before calling Run. The other members are lambdas that read fixture state only
  // when invoked.
  CreateEnv Env() {
    return CreateEnv{
        .connected = [](const cli::Invocation&) -> Result<std::unique_ptr<work::Session>> {
          auto s = work::Session::Load("", "");
          // A failure to load or to connect the session becomes the command's error, which is how
          // an unset TAVRO_TOKEN surfaces.
          if (!s) return Fail(s.error());
          if (auto st = (*s)->Connect(); !st) return Fail(st.error());
          return std::move(*s);
        },
        .text = [this](const std::vector<std::string>& args) {
          // in_ is dereferenced when the lambda runs, not when Env() builds it. Run emplaces the
          // call's input only after calling Env(), and this still reads that input.
          return cmd::ReadText(cmd::Env{.in = &*in_}, args);
        },
        .tty = tty,
        .run_form = [this](term::Form& form, const Context&, term::Placement where) {
          // Each form's placement is kept in order. The guided form uses kScreen; the --ai
          // confirmation uses kBelowCursor.
          placements.push_back(where);
          return Answer(form);
        },
    };
  }

  // Counts the form and records the first field's title. It types typed_title into every field
  // titled "Title", then ends as `user` says. Returning success with no further key means the form
  // was submitted as filled.
  Status Answer(term::Form& form) {
    ++forms;
    // Every form these commands show is taken to have a first group with at least one field; the
    // --ai confirmation records "ABC: create 3 items?" here.
    first_title = form.GroupAt(0).At(0).TitleText();
    for (std::size_t g = 0; g < form.GroupCount(); ++g) {
      for (std::size_t f = 0; f < form.GroupAt(g).Size(); ++f) {
        term::Field& field = form.GroupAt(g).At(f);
        if (field.TitleText() != "Title") continue;
        // The field is focused first so the key messages below reach it. Each character then goes
        // in as its own key message, one per keystroke.
        field.Focus();
        for (char c : typed_title) field.Update(term::KeyMsg{std::string(1, c), std::string(1, c)});
      }
    }
    // The first field of the last group is where the declining "n" goes. After it, both new and
    // new --ai report "cancelled".
    term::Field& last = form.GroupAt(form.GroupCount() - 1).At(0);
    switch (user) {
      case User::kSubmits:
        return {};
      case User::kDeclines:
        last.Update(term::KeyMsg{"n", "n"});
        return {};
      case User::kAborts:
        // The term library's abort error. Both commands turn it into "cancelled".
        return Fail(term::ErrUserAborted());
      case User::kLosesTheTerminal:
        // A plain I/O error. new passes its text through unchanged, while new --ai reports
        // "cancelled" for it as well.
        return Fail("read /dev/tty: input/output error");
    }
    // Reached only for a User value outside the four enumerators.
    return {};
  }

  // Runs `tavro <words>` with `input` as standard input; the output, then
  // the error's text after "error: ".
  std::string Run(std::vector<std::string> words, const std::string& input = "") {
    const CreateEnv env = Env();
    // Mirrors the real root: a global bool --json and the three subcommands. That is why "--json"
    // works both before and after the subcommand in these runs.
    cli::Command root{
        .name = "tavro",
        .flags = {cli::Flag{.kind = cli::FlagKind::kBool, .name = "json"}},
        .commands = {NewCommand(env), AddCommand(env), TemplatesCommand(env)},
    };
    // The program name goes first, as argv[0] would.
    words.insert(words.begin(), "tavro");
    // A fresh reader per call, so input left unread by one run never reaches the next.
    in_.emplace(input);
    io::StringWriter out, err;
    // The err writer is discarded; only standard output and the returned error are compared.
    auto r = cli::Run(Context::Background(), root, words, {*in_, out, err});
    // Output written before a failure is kept ahead of the error. For example, "Created ABC-51
    // T1\n" is followed by "error: 422 invalid: no".
    if (!r) return out.str() + "error: " + r.error().Text();
    return out.str();
  }

  // Requests carrying a labelIds query are found here too, so matching is on the path alone. POSTs
  // to .../items/from-template are a different path and are not counted.
  std::vector<RecordedRequest> Posts() { return Sent("POST", "/v1/ws/acme/projects/1/items"); }

  // Read by Env() at each Run; false makes every command behave as if no terminal were attached.
  bool tty = false;
  User user = User::kSubmits;
  // Typed into every form field titled "Title"; empty means nothing is typed.
  std::string typed_title;
  // Accumulates across runs in a test unless reset, as the --ai table does.
  int forms = 0;
  std::string first_title;
  std::vector<term::Placement> placements;

 private:
  // Starts as an empty reader so Env's text lambda always has a reader. Run rebuilds it in place
  // with each call's input.
  std::optional<io::StringReader> in_{std::in_place, ""};
};

// The body of a new item in ABC with the fields that tests vary.
std::string ItemBody(const std::string& description, const std::string& title,
                     const std::string& priority = "none", int state = 101, int type = 11) {
  // description and title are passed as JSON literals, quotes included. Keys come in alphabetical
  // order, as the bodies are compared. The defaults (priority none, state 101, type 11) are what a
  // plain new in ABC sends for TASK. For example, ItemBody(R"("")", R"("Plan")", "low", 105, 13)
  // is an EPIC in the project's initial state.
  return R"({"attr":{},"cycleId":null,"description":)" + description +
         R"(,"due":null,"estimate":null,"extRef":null,"ownerId":null,"parentId":null,)"
         R"("priority":")" + priority + R"(","requesterId":null,"start":null,"stateId":)" +
         std::to_string(state) + R"(,"title":)" + title + R"(,"typeId":)" + std::to_string(type) +
         "}";
}

// --- new from a title and flags ----------------------------------------------

TEST_F(CreateCommands, NewWithEveryFlag) {
  // Project abc and type bug match case-insensitively. BUG brings stateId 102, ada gives ownerId 5
  // and abc-7 gives parentId 77. The title words are joined with single spaces into "Fix login".
  EXPECT_EQ(Run({"new", "Fix", "login", "-p", "abc", "-t", "bug", "-l", "backend", "-l", "ui",
                 "-a", "ada", "--due", "2027-03-01", "--priority", "high", "-d", "why\nhow",
                 "--parent", "abc-7"}),
            std::string("Created ABC-50 Fix login\n") + kAddress);
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  // Label ids travel in the query string, one labelIds per id, and never in the body.
  EXPECT_EQ(posts[0].target, "/v1/ws/acme/projects/1/items?labelIds=30&labelIds=33");
  EXPECT_EQ(posts[0].body,
            R"({"attr":{},"cycleId":null,"description":"why\nhow","due":"2027-03-01",)"
            R"("estimate":null,"extRef":null,"ownerId":5,"parentId":77,"priority":"high",)"
            R"("requesterId":null,"start":null,"stateId":102,"title":"Fix login","typeId":12})");

  service.ClearRequests();
  // One comma-separated -l gives the same query as two separate flags.
  Run({"new", "Fix", "login", "-l", "backend,ui"});
  EXPECT_EQ(Posts().at(0).target, "/v1/ws/acme/projects/1/items?labelIds=30&labelIds=33");
}

TEST_F(CreateCommands, NewTitleAndDescriptionTexts) {
  // Arguments are joined by single spaces and then trimmed at the ends only. For example, "  Fix
  // ", "" and "login " join to "  Fix   login ", which trims to "Fix   login". A lone "-" reads
  // standard input, and "-" beside other words is literal, giving "- x". A -d text is kept exactly
  // as typed.
  const struct {
    std::vector<std::string> words;
    std::string input;
    std::string description, title;  // as JSON
  } cases[] = {
      {{"new", "  Fix ", "", "login "}, "", R"("")", R"("Fix   login")"},
      {{"new", "-"}, " \n Fix login\n\n", R"("")", R"("Fix login")"},
      // Standard input went to the title; the description finds it empty.
      {{"new", "-", "-d", "-"}, "Fix login\n", R"("")", R"("Fix login")"},
      {{"new", "Fix", "-d", "-"}, "\n  line one\nline two \n", R"("line one\nline two")",
       R"("Fix")"},
      {{"new", "Fix", "-d", "  as typed "}, "", R"("  as typed ")", R"("Fix")"},
      {{"new", "-", "x"}, "ignored", R"("")", R"("- x")"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    // The printed title always comes from the reply. The title actually sent is checked in the
    // body below.
    EXPECT_EQ(Run(c.words, c.input), std::string("Created ABC-50 Fix login\n") + kAddress);
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0].body, ItemBody(c.description, c.title)) << c.words.back();
  }
}

// With no title and either no terminal or --no-input, the command fails before showing any form or
// sending anything. A blank standard input and a description alone both leave the title missing.
TEST_F(CreateCommands, NewWithoutATitleAsksOnlyOnATerminal) {
  const struct {
    bool tty;
    std::vector<std::string> words;
    std::string input;
  } cases[] = {
      {false, {"new"}, ""},
      {false, {"new", "-"}, " \n\t"},
      {false, {"new", "-p", "abc", "-d", "text"}, ""},
      {true, {"new", "--no-input"}, ""},
      {true, {"new", "-", "--no-input"}, ""},
  };
  for (const auto& c : cases) {
    tty = c.tty;
    EXPECT_EQ(Run(c.words, c.input), "error: a title is needed");
  }
  // Summed over all five cases: not one form was shown.
  EXPECT_EQ(forms, 0);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(CreateCommands, NewJsonWritesTheItemOnly) {
  std::string out = Run({"--json", "new", "Fix", "login"});
  EXPECT_TRUE(out.starts_with("{")) << out;
  EXPECT_NE(out.find(R"("code":"ABC-50")"), std::string::npos) << out;
  // Exactly one line end, at the very end: the item as a single JSON line.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  // JSON output needs no address, so the app URL is never fetched.
  EXPECT_TRUE(Sent("GET", "/v1/cli").empty());
}

TEST_F(CreateCommands, NewReportsWithoutTheAddressWhenItCannotBeHad) {
  service.On("GET", "/v1/cli", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  // A failed address lookup is not an error; the report simply ends after the Created line.
  EXPECT_EQ(Run({"new", "Fix"}), "Created ABC-50 Fix login\n");
}

TEST_F(CreateCommands, NewEndsAtTheSessionsError) {
  // An unknown type or project lists what exists instead. The project list ABC, XYZ comes from the
  // signed-in base fixture.
  EXPECT_EQ(Run({"new", "Fix", "-t", "nope"}), "error: no type nope (types: TASK, BUG, EPIC)");
  EXPECT_EQ(Run({"new", "Fix", "-p", "zz"}), "error: no project zz (projects: ABC, XYZ)");
  EXPECT_TRUE(Posts().empty());
  // Without the token the session cannot be loaded or connected, so the run ends at that error.
  env_.Set("TAVRO_TOKEN", nullptr);
  EXPECT_NE(Run({"new", "Fix"}).find("error: "), std::string::npos);
}

// --- the guided form -----------------------------------------------------------

TEST_F(CreateCommands, TheFormFillsTheItemOnATerminal) {
  // On a terminal with no title the guided form opens full screen. The -d and --priority values
  // given on the command line still reach the body next to the typed title.
  tty = true;
  typed_title = "From the form";
  EXPECT_EQ(Run({"new", "-d", "given", "--priority", "low"}),
            std::string("Created ABC-50 Fix login\n") + kAddress);
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(placements, std::vector<term::Placement>{term::Placement::kScreen});
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].body, ItemBody(R"("given")", R"("From the form")", "low"));
}

TEST_F(CreateCommands, LeavingTheFormCreatesNothing) {
  // Declining and aborting both read as "cancelled", while a lost terminal keeps its own error
  // text. In no case is a POST sent.
  tty = true;
  typed_title = "From the form";
  const struct {
    User user;
    const char* result;
  } cases[] = {
      {User::kDeclines, "error: cancelled"},
      {User::kAborts, "error: cancelled"},
      {User::kLosesTheTerminal, "error: read /dev/tty: input/output error"},
  };
  for (const auto& c : cases) {
    user = c.user;
    EXPECT_EQ(Run({"new"}), c.result);
  }
  EXPECT_TRUE(Posts().empty());
}

// What the user typed in the form is held nowhere else: when the item
// cannot be made it stays in a private file, laid out as `edit` hands an
// item to the editor, and the error names it below the cause.
TEST_F(CreateCommands, TheFormsTextIsKeptWhenTheItemCannotBeMade) {
  // TMPDIR points into the test's home, so kept files land where they can be read and the folder
  // can be checked for emptiness.
  const std::filesystem::path tmp = std::filesystem::path(ConfigPath()).parent_path() / "tmp";
  std::filesystem::create_directories(tmp);
  env_.Set("TMPDIR", tmp.c_str());
  tty = true;
  typed_title = "From the form";
  const struct {
    const char* method;
    const char* path;
    std::string cause;
  } cases[] = {
      {"POST", "/v1/ws/acme/projects/1/items", "500 boom: down"},
      // The form offers no types then, and says nothing of it.
      {"GET", "/v1/ws/acme/projects/1/types", "500 boom: down"},
  };
  for (const auto& c : cases) {
    // These overrides stay for all later runs in this test. The final run therefore stops at the
    // types request, and the one POST recorded is the first case's.
    service.On(c.method, c.path, Reply::Json(500, R"({"code":"boom","message":"down"})"));
    // The kept file holds the title, a blank line, then the description verbatim with a trailing
    // newline: "From the form\n\n  given\nover lines\n".
    const std::string out = Run({"new", "-d", "  given\nover lines"});
    const std::string kept = "\nyour text is kept in ";
    const std::size_t at = out.find(kept);
    ASSERT_NE(at, std::string::npos) << c.path << ": " << out;
    EXPECT_EQ(out.substr(0, at), "error: " + c.cause) << c.path;
    const std::string path = out.substr(at + kept.size());
    EXPECT_TRUE(path.starts_with(tmp.string() + "/tavro-") && path.ends_with(".md")) << path;
    EXPECT_EQ(testing::ReadFile(path), "From the form\n\n  given\nover lines\n") << c.path;
    EXPECT_EQ(testing::ModeOf(path), 0600u) << c.path;
    // Removed so that the emptiness check further down tests only the command-line-title run.
    std::filesystem::remove(path);
  }
  // A title given on the command line is the user's to give again.
  EXPECT_EQ(Run({"new", "Fix", "-d", "given"}), "error: 500 boom: down");
  // A title typed on the command line is not the form's text, so no file is made for it.
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  EXPECT_EQ(Posts().size(), 1u);
}

// When no file can be made to keep what the user typed in the form (TMPDIR
// missing, a file, or a folder they cannot write to), the error says so
// and why below the cause, then gives the text itself to copy; it goes to
// no other folder.
TEST_F(CreateCommands, TheFormsTextIsShownWhenNoFileCanKeepIt) {
  // The folder holding the config; the three TMPDIR candidates are built inside it.
  const std::filesystem::path home = std::filesystem::path(ConfigPath()).parent_path();
  const std::filesystem::path plain = home / "plain";
  testing::WriteFile(plain.string(), "mine\n");
  const std::filesystem::path locked = home / "locked";
  std::filesystem::create_directories(locked);
  // Mode 0500: readable and enterable by the owner, but not writable.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
  service.On("POST", "/v1/ws/acme/projects/1/items",
             Reply::Json(500, R"({"code":"internal","message":"boom"})"));
  tty = true;
  typed_title = "From the form";
  const struct {
    std::filesystem::path tmpdir;
    const char* reason;
    bool fails_for_root;
  } cases[] = {
      {home / "missing", "No such file or directory", true},
      {plain, "Not a directory", true},
      // The superuser writes in a folder of mode 0500 all the same.
      {locked, "Permission denied", false},
  };
  std::size_t runs = 0;
  for (const auto& c : cases) {
    // The locked case is skipped for the superuser, who can write there anyway; runs counts only
    // what actually ran.
    if (!c.fails_for_root && ::geteuid() == 0) continue;
    env_.Set("TMPDIR", c.tmpdir.c_str());
    const std::string out = Run({"new", "-d", "  given\nover lines"});
    const std::string cause =
        "error: 500 internal: boom\nyour text could not be kept: open " + c.tmpdir.string() +
        "/tavro-";
    const std::string shown = std::string(".md: ") + c.reason +
                              "\nhere it is, to copy:\nFrom the form\n\n  given\nover lines";
    EXPECT_TRUE(out.starts_with(cause) && out.ends_with(shown)) << c.tmpdir << ":\n" << out;
    // Between them, the six letters that made the file's name unique.
    EXPECT_EQ(out.size(), cause.size() + 6 + shown.size()) << out;
    ++runs;
  }
  // Nothing is written anywhere else: the plain file is untouched, the missing folder is not
  // created and the locked one stays empty.
  EXPECT_EQ(testing::ReadFile(plain.string()), "mine\n");
  EXPECT_FALSE(std::filesystem::exists(home / "missing"));
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  // The form's text is shown only after a POST was tried and refused, so each run made exactly
  // one.
  EXPECT_EQ(Posts().size(), runs);
}

// --- templates -----------------------------------------------------------------

class TemplateCommands : public CreateCommands {
 protected:
  void SetUp() override {
    CreateCommands::SetUp();
    // OLD is inactive and is hidden everywhere. REPORT (type 12) carries a translated name and two
    // children, and SPIKE's name contains a tab. Project 2 has no templates.
    service.On("GET", "/v1/ws/acme/projects/1/item-templates", Reply::Json(200, R"({"templates":[
      {"id":1,"code":"OLD","name":"Old","isActive":false,"typeId":11},
      {"id":2,"code":"REPORT","name":"Bug report","isActive":true,"typeId":12,
       "i18n":{"name":{"tr":"Hata bildirimi","en":""}},
       "body":{"children":[{"title":"a"},{"title":"b"}]}},
      {"id":3,"code":"SPIKE","name":"Spike\tone","isActive":true,"typeId":11}]})"));
    service.On("GET", "/v1/ws/acme/projects/2/item-templates",
               Reply::Json(200, R"({"templates":[]})"));
    service.On("POST", "/v1/ws/acme/projects/1/items/from-template",
               Reply::Json(201, R"({"id":600,"code":"ABC-60","title":"Bug report"})"));
  }
  std::vector<RecordedRequest> FromTemplate() {
    return Sent("POST", "/v1/ws/acme/projects/1/items/from-template");
  }
};

TEST_F(TemplateCommands, NewFromATemplate) {
  // REPORT is matched case-insensitively. The empty --priority and -d count as not given.
  // --no-input is accepted because a template needs no title.
  EXPECT_EQ(Run({"new", "--template", "report", "-a", "ada", "--parent", "abc-7", "--no-input",
                 "--priority", "", "-d", ""}),
            "Created ABC-60 Bug report\n  https://app.example/w/acme/items/ABC-60\n");
  ASSERT_EQ(FromTemplate().size(), 1u);
  EXPECT_EQ(FromTemplate()[0].body,
            R"({"cycleId":null,"ownerId":5,"parentId":77,"stateId":102,"templateId":2})");
  std::string out = Run({"new", "--json", "--template", "REPORT"});
  EXPECT_TRUE(out.starts_with("{") && out.find(R"("code":"ABC-60")") != std::string::npos) << out;
}

TEST_F(TemplateCommands, NewFromATemplateRefusals) {
  EXPECT_EQ(Run({"new", "Fix", "--template", "REPORT"}),
            "error: an item from a template takes the template's title: leave the title out");
  // The conflict is caught before any request, even the session's own reads.
  EXPECT_TRUE(service.Requests().empty()) << "nothing is sent";
  // The inactive OLD is both unknown and left out of the list of choices.
  EXPECT_EQ(Run({"new", "--template", "old"}),
            "error: no item template old (templates: REPORT, SPIKE)");
  EXPECT_TRUE(FromTemplate().empty());
  // An empty template is no template: the title is asked for.
  EXPECT_EQ(Run({"new", "--template", ""}), "error: a title is needed");
}

// An empty value asks for nothing, on a path that does not read its flag as
// on one that does; nor does a list of empty pieces.
TEST_F(TemplateCommands, EmptyValuesOfTheFlagsItDoesNotReadAskForNothing) {
  // Each flag set carries only empty values or empty comma pieces. Every run succeeds, which is
  // why there are five from-template POSTs.
  for (const std::vector<std::string>& flags :
       {std::vector<std::string>{"-l", ""}, {"-l", ","}, {"--label="}, {"-l", "", "-l", ""},
        {"-t", "", "--due", "", "-l", ""}}) {
    std::vector<std::string> words = {"new", "--template", "report"};
    words.insert(words.end(), flags.begin(), flags.end());
    EXPECT_EQ(Run(words), "Created ABC-60 Bug report\n  https://app.example/w/acme/items/ABC-60\n")
        << flags.front() << " " << flags.back();
  }
  EXPECT_EQ(FromTemplate().size(), 5u);
}

// The template gives what these would: they are refused, named, rather than
// dropped, and nothing is read or sent.
TEST_F(TemplateCommands, NewFromATemplateRefusesTheFlagsItDoesNotRead) {
  const struct {
    std::vector<std::string> flags;
    const char* refused;
  } cases[] = {
      {{"-t", "BUG"}, "--type"},
      {{"--priority", "urgent", "-l", "ui", "-d", "my desc", "--due", "tomorrow", "-t", "BUG"},
       "--type, --label, --due, --priority, --description"},
      {{"-a", "ada", "-l", "ui,go", "-d", "-"}, "--label, --description"},
  };
  for (const auto& c : cases) {
    // RELEASE does not exist, yet the refusal comes first. The "-d -" case leaves the input
    // unread.
    std::vector<std::string> words = {"new", "--template", "RELEASE", "-p", "abc"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    // Refused flags are named in a fixed order, not the order given: in the second case --type is
    // named first though given last. -a is accepted.
    EXPECT_EQ(Run(words, "kept for later\n"),
              "error: new --template does not read " + std::string(c.refused));
  }
  EXPECT_TRUE(service.Requests().empty()) << "nothing is sent";
}

TEST_F(TemplateCommands, TemplatesListsCodeNameAndSubItems) {
  // The columns are code, name and child count, each padded to the widest entry. SPIKE's tab
  // prints as a space.
  EXPECT_EQ(Run({"templates"}),
            "REPORT  Bug report  2\n"
            "SPIKE   Spike one   0\n");
  // A project with no templates gets a sentence in text mode and an empty array with --json.
  EXPECT_EQ(Run({"templates", "-p", "xyz"}), "project XYZ has no item templates\n");
  EXPECT_EQ(Run({"templates", "-p", "xyz", "--json"}), "[]\n");
  std::string out = Run({"--json", "templates"});
  // JSON keys are sorted, so each template object starts with "body". OLD is absent there too.
  EXPECT_TRUE(out.starts_with(R"([{"body":{)")) << out;
  EXPECT_NE(out.find(R"("code":"SPIKE")"), std::string::npos) << out;
  EXPECT_EQ(out.find("OLD"), std::string::npos) << out;
  EXPECT_EQ(Run({"templates", "-p", "zz"}), "error: no project zz (projects: ABC, XYZ)");
}

TEST_F(TemplateCommands, TemplatesShowTheNameInTheInterfaceLanguage) {
  config::Config cfg = SignedIn();
  // With lang tr, REPORT shows its tr name. The name column widens to the 14 characters of "Hata
  // bildirimi".
  cfg.lang = "tr";
  ASSERT_TRUE(config::Save(ConfigPath(), cfg));
  EXPECT_EQ(Run({"templates"}),
            "REPORT  Hata bildirimi  2\n"
            "SPIKE   Spike one       0\n");
}

// --- new --ai ------------------------------------------------------------------

class AiCommands : public CreateCommands {
 protected:
  void SetUp() override {
    CreateCommands::SetUp();
    // Three proposals: a TASK with label 30 and a due date, an EPIC whose type has initial state
    // 0, and an unknown type 99 whose title holds an ESC sequence.
    service.On("POST", "/v1/ws/acme/items/from-text", Reply::Json(200, R"({"items":[
      {"title":"Crash on start","typeId":11,"priority":"high","due":"2027-03-01",
       "labelIds":[30],"description":"seen twice"},
      {"title":"Plan","typeId":13,"priority":"low"},
      {"title":"Odd\u001b[2J","typeId":99,"priority":"none"}]})"));
    service.On("POST", "/v1/ws/acme/projects/1/items", [this](const RecordedRequest&) {
      // Calls are numbered from 1. Call n answers id 500+n, code ABC-(50+n) and title Tn, so the
      // third gives ABC-53 T3. fail_at 0 never matches.
      const int n = ++created_;
      if (n == fail_at) return Reply::Json(422, R"({"code":"invalid","message":"no"})");
      return Reply::Json(201, R"({"id":)" + std::to_string(500 + n) + R"(,"code":"ABC-)" +
                                  std::to_string(50 + n) + R"(","title":"T)" +
                                  std::to_string(n) + R"("})");
    });
    // Labels of an --ai proposal are added after creation, one PUT per label on the new item's
    // code.
    service.On("PUT", "/v1/ws/acme/items/ABC-51/labels/30", Reply::Json(200, "{}"));
  }

  // Tests reset this between runs so that codes restart at ABC-51.
  std::atomic<int> created_{0};
  int fail_at = 0;
};

constexpr const char* kProposals =
    "1. [TASK] Crash on start (high, 2027-03-01)\n"
    "2. [EPIC] Plan (low)\n"
    "3. [] Odd\uFFFD[2J (none)\n";

TEST_F(AiCommands, WithYesEveryProposalIsCreatedInItsTypesInitialState) {
  // Standard input is trimmed before it is sent for proposals. The whole list prints before the
  // first Created line.
  EXPECT_EQ(Run({"new", "--ai", "--yes", "-"}, "  fix the crash; plan  \n"),
            std::string(kProposals) + "Created ABC-51 T1\nCreated ABC-52 T2\nCreated ABC-53 T3\n");
  EXPECT_EQ(Sent("POST", "/v1/ws/acme/items/from-text").at(0).body,
            R"({"projectId":1,"text":"fix the crash; plan"})");
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].body,
            R"({"attr":{},"cycleId":null,"description":"seen twice","due":"2027-03-01",)"
            R"("estimate":null,"extRef":null,"ownerId":null,"parentId":null,"priority":"high",)"
            R"("requesterId":null,"start":null,"stateId":101,"title":"Crash on start",)"
            R"("typeId":11})");
  // A type without an initial state, and one that is not the project's,
  // take the project's.
  EXPECT_EQ(posts[1].body, ItemBody(R"("")", R"("Plan")", "low", 105, 13));
  EXPECT_EQ(posts[2].body, ItemBody(R"("")", R"("Odd\u001b[2J")", "none", 105, 99));
  EXPECT_EQ(Sent("PUT", "/v1/ws/acme/items/ABC-51/labels/30").size(), 1u);
  EXPECT_EQ(forms, 0);
}

TEST_F(AiCommands, TheTextIsNeededBeforeAnythingIsSent) {
  // No text argument, or a "-" whose input is blank, fails before any request.
  EXPECT_EQ(Run({"new", "--ai", "--yes"}), "error: give the text (or - to read it from stdin)");
  EXPECT_EQ(Run({"new", "--ai", "-y", "-"}, " \n"),
            "error: give the text (or - to read it from stdin)");
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(AiCommands, JsonWritesOnlyTheCreatedItems) {
  std::string out = Run({"new", "--ai", "--json", "--yes", "plan"});
  EXPECT_TRUE(out.starts_with(R"([{)")) << out;
  EXPECT_NE(out.find(R"("code":"ABC-53")"), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  EXPECT_EQ(out.find("Created"), std::string::npos) << out;

  service.On("POST", "/v1/ws/acme/items/from-text", Reply::Json(200, R"({"items":[]})"));
  // With no proposals, plain mode prints nothing and JSON mode prints null.
  EXPECT_EQ(Run({"new", "--ai", "--yes", "plan"}), "");
  EXPECT_EQ(Run({"new", "--ai", "--yes", "--json", "plan"}), "null\n");
}

TEST_F(AiCommands, WithoutYesTheUserIsAskedOnATerminalOnly) {
  // Without --yes, a missing terminal or --no-input refuses after listing. On a terminal, the one
  // confirmation form decides, and every way of leaving it reads as "cancelled".
  const struct {
    bool tty;
    std::vector<std::string> flags;
    User user;
    const char* tail;
    int forms, posts;
  } cases[] = {
      {false, {}, User::kSubmits, "error: add --yes to create these items", 0, 0},
      {true, {"--no-input"}, User::kSubmits, "error: add --yes to create these items", 0, 0},
      {true, {}, User::kDeclines, "error: cancelled", 1, 0},
      {true, {}, User::kAborts, "error: cancelled", 1, 0},
      {true, {}, User::kLosesTheTerminal, "error: cancelled", 1, 0},
      {true, {}, User::kSubmits, "Created ABC-51 T1\nCreated ABC-52 T2\nCreated ABC-53 T3\n", 1,
       3},
  };
  for (const auto& c : cases) {
    // Per-case resets keep the codes, form count and POST count independent of earlier cases.
    service.ClearRequests();
    created_ = 0;
    forms = 0;
    tty = c.tty;
    user = c.user;
    std::vector<std::string> words = {"new", "--ai", "plan", "it"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(Run(words), std::string(kProposals) + c.tail);
    EXPECT_EQ(forms, c.forms);
    EXPECT_EQ(Posts().size(), static_cast<std::size_t>(c.posts));
  }
  // The question names the project code and the number of proposals.
  EXPECT_EQ(first_title, "ABC: create 3 items?");
}

// The first failure stops the creations; what was made before it has been
// reported by then, so the user knows what now exists.
TEST_F(AiCommands, TheFirstFailureStopsTheCreationsAfterWhatExistsIsReported) {
  // The second POST gets 422. ABC-51 is already printed, the third proposal is never tried, and
  // the failed request still counts among the POSTs.
  fail_at = 2;
  EXPECT_EQ(Run({"new", "--ai", "-y", "plan"}),
            std::string(kProposals) + "Created ABC-51 T1\nerror: 422 invalid: no");
  EXPECT_EQ(Posts().size(), 2u);

  created_ = 0;
  const std::string json = Run({"--json", "new", "--ai", "-y", "plan"});
  EXPECT_TRUE(json.starts_with(R"([{)")) << json;
  EXPECT_NE(json.find(R"("code":"ABC-51")"), std::string::npos) << json;
  // In JSON mode the items made so far are still written as an array before the error.
  EXPECT_TRUE(json.ends_with("}]\nerror: 422 invalid: no")) << json;

  // The first item exists when one of its labels cannot be added.
  created_ = 0;
  fail_at = 0;
  // The label PUT fails after ABC-51 exists, so its Created line precedes the error and no further
  // item is made.
  service.On("PUT", "/v1/ws/acme/items/ABC-51/labels/30",
             Reply::Json(500, R"({"code":"boom","message":"label"})"));
  EXPECT_EQ(Run({"new", "--ai", "-y", "plan"}),
            std::string(kProposals) + "Created ABC-51 T1\nerror: 500 boom: label");
}

TEST_F(AiCommands, TheQuestionIsAskedBelowTheProposals) {
  tty = true;
  EXPECT_EQ(Run({"new", "--ai", "plan"}),
            std::string(kProposals) + "Created ABC-51 T1\nCreated ABC-52 T2\nCreated ABC-53 T3\n");
  // The question goes below the cursor so the listed proposals stay in view.
  EXPECT_EQ(placements, std::vector<term::Placement>{term::Placement::kBelowCursor});
}

// The proposals carry what these would: they are refused, named, rather
// than dropped, and nothing is read or sent.
TEST_F(AiCommands, TheFlagsItDoesNotReadAreRefused) {
  const struct {
    std::vector<std::string> flags;
    const char* refused;
  } cases[] = {
      {{"--priority", "urgent", "-a", "bob", "-l", "go"}, "--label, --assignee, --priority"},
      {{"--template", "nope", "-t", "nope", "-a", "nobody", "--due", "never", "-d", "-",
        "--parent", "zz-9"},
       "--type, --assignee, --due, --description, --parent, --template"},
      {{"-l", "go", "-l", "ui"}, "--label"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"new", "--ai", "--yes", "-p", "abc"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    words.push_back("-");
    // Refused flags come in a fixed order. In the first case, given as priority, assignee, label,
    // they are named label, assignee, priority. A repeated -l is named once, and standard input is
    // not read.
    EXPECT_EQ(Run(words, "plan\n"), "error: new --ai does not read " + std::string(c.refused));
  }
  EXPECT_TRUE(service.Requests().empty()) << "nothing is sent";
}

TEST_F(AiCommands, TheProjectIsRead) {
  // Project XYZ is id 2 with initial state 205 and no types, so every listing has empty brackets.
  // Each POST answers XYZ-1, which is why three identical Created lines follow.
  service.On("GET", "/v1/ws/acme/projects/2/states",
             Reply::Json(200, R"({"states":[{"id":205,"isInitial":true}]})"));
  service.On("GET", "/v1/ws/acme/projects/2/types", Reply::Json(200, R"({"types":[]})"));
  service.On("POST", "/v1/ws/acme/projects/2/items",
             Reply::Json(201, R"({"code":"XYZ-1","title":"T"})"));
  service.On("PUT", "/v1/ws/acme/items/XYZ-1/labels/30", Reply::Json(200, "{}"));
  // Empty values ask for nothing, as they do without --ai.
  EXPECT_EQ(Run({"new", "--ai", "-y", "-p", "xyz", "--template", "", "--priority", "", "plan"}),
            "1. [] Crash on start (high, 2027-03-01)\n2. [] Plan (low)\n"
            "3. [] Odd\uFFFD[2J (none)\nCreated XYZ-1 T\nCreated XYZ-1 T\nCreated XYZ-1 T\n");
  EXPECT_EQ(Sent("POST", "/v1/ws/acme/items/from-text").at(0).body,
            R"({"projectId":2,"text":"plan"})");
  // Item states come from project 2, not from project 1's 105.
  EXPECT_NE(Sent("POST", "/v1/ws/acme/projects/2/items").at(0).body.find(R"("stateId":205,)"),
            std::string::npos);
}

TEST_F(AiCommands, AnEmptyListOfLabelsAsksForNothing) {
  // "," and "--label=" both leave the list empty, which --ai accepts.
  EXPECT_EQ(Run({"new", "--ai", "-y", "-l", ",", "--label=", "plan"}),
            std::string(kProposals) + "Created ABC-51 T1\nCreated ABC-52 T2\nCreated ABC-53 T3\n");
}

// --- add -----------------------------------------------------------------------

TEST_F(CreateCommands, AddFilesACapture) {
  // The printed title comes from the reply, "!" included, whatever title was sent.
  service.On("POST", "/v1/ws/acme/inbox",
             Reply::Json(201, R"({"id":9,"title":"Call the supplier!","source":"cli"})"));
  // In add, "-d -" is the literal description "-" and is not read from standard input. A lone "-"
  // title reads standard input, trimmed at the ends while its inner line end stays. The body is
  // always tagged with source "cli".
  const struct {
    std::vector<std::string> words;
    std::string input;
    const char* body;
  } cases[] = {
      {{"add", "Call", "the", "supplier", "-d", "-"}, "",
       R"({"description":"-","source":"cli","title":"Call the supplier"})"},
      {{"add", "-"}, "  Call\nback \n",
       R"({"description":"","source":"cli","title":"Call\nback"})"},
      {{"add", "x", "-d", " as typed "}, "",
       R"({"description":" as typed ","source":"cli","title":"x"})"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    EXPECT_EQ(Run(c.words, c.input), "In your inbox: Call the supplier!\n");
    auto sent = Sent("POST", "/v1/ws/acme/inbox");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, c.body);
  }
  std::string out = Run({"add", "--json", "x"});
  EXPECT_TRUE(out.starts_with("{") && out.find(R"("id":9)") != std::string::npos) << out;
  // --json prints the capture as a single JSON line.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

TEST_F(CreateCommands, AddNeedsATitleEvenOnATerminal) {
  tty = true;
  // add never opens a form, even on a terminal, and a blank title from standard input fails the
  // same way.
  EXPECT_EQ(Run({"add"}), "error: a title is needed");
  EXPECT_EQ(Run({"add", "-", "-d", "x"}, "\n"), "error: a title is needed");
  EXPECT_EQ(forms, 0);
  EXPECT_TRUE(Sent("POST", "/v1/ws/acme/inbox").empty());
}

}  // namespace
}  // namespace tavro::cmd
