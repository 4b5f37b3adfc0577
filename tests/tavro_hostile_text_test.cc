// Every command of the real tavro program against a service whose every
// text carries escape sequences: ESC and CSI, OSC 52 (which sets the
// clipboard) ended by BEL, C1 controls, DEL and carriage returns. What is
// written for people must reach the terminal with none of them; what is
// written for programs (--json, the answers of `tavro api`) stays the
// service's data exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_text.h"
#include "tests/support/tmux_pane.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::RecordedRequest;
using testing::Reply;
using testing::WriteFile;

// As JSON escapes it; last, the characters that draw as nothing.
constexpr std::string_view kEscaped =
    R"(\u001b[2J\u001b]52;c;aGk=\u0007\u009b31m\r\u0085x\u007f\u202ey\u2066z\u2028)"
    R"(\u00adv\u200bw\ufeff)";

// What the service puts in its texts, as JSON escapes it: `name` where a
// text is one line ("@@" in the answers below), `text` where it may have
// several ("@T": descriptions and comments).
struct HostileTexts {
  std::string name;
  std::string text;
};

// `body` with its marks replaced.
std::string Hostile(std::string_view body, const HostileTexts& with) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t mark = body.find('@', at);
    out += body.substr(at, mark - at);
    if (mark == std::string_view::npos) return out;
    const std::string_view code = body.substr(mark, 2);
    out += code == "@@" ? std::string_view(with.name) : code == "@T" ? std::string_view(with.text) : code;
    at = mark + 2;
  }
}

// The item's code goes into the addresses of later requests, which the
// fake service's HTTP server would refuse with control characters in them.
constexpr std::string_view kItem = R"({"id":1,"code":"WEB-1","title":"@@","projectId":1,
  "projectCode":"@@","typeName":"@@","stateLabel":"@@","priority":"@@","ownerName":"@@",
  "due":"2027-03-01","labels":[{"name":"@@"}],"parentCode":"@@",
  "checklist":{"done":0,"total":1},"description":"- [ ] @T\n@T"})";

constexpr std::string_view kDocument = R"({"openapi":"3.1.0","paths":{
  "/v1/ws/{ws}/items/{code}":{
    "get":{"operationId":"items.get","summary":"@@","description":"@T","parameters":[
      {"name":"ws","in":"path","required":true},
      {"name":"code","in":"path","required":true,"description":"@@"},
      {"name":"q@@","in":"query","description":"@@"}]},
    "patch":{"operationId":"items.update","summary":"@@","requestBody":{"content":{
      "application/json":{"schema":{"type":"object","required":["t@@"],
        "properties":{"t@@":{"type":"string","description":"@@"}}}}}}}},
  "/v1/ws/{ws}/evil":{"get\r\n@@":{"operationId":"evil.get","summary":"@@"}},
  "/v1/ws/{ws}/raw/{kind}":{"get":{"operationId":"raw.get","summary":"@@","parameters":[
      {"name":"ws","in":"path","required":true},{"name":"kind","in":"path","required":true}]}}}})";

// Answers of `tavro api` that are no JSON text escapes: a text that
// retitles the window, clears the screen and sets the clipboard, with a C1
// CSI, a right-to-left override and a line end; the same as an event
// stream; and JSON with a raw C1 control in a string.
const std::string kRawText =
    "\x1b]0;PWNED-TITLE\x07\x1b[2J\x1b]52;c;aGk=\x07\u009b31m\u202eX\tY\nnext line\n";
const std::string kRawEvents = "event: note\ndata: " + kRawText + "\n";
const std::string kRawJson = "{\"t\":\"\u009b31m \u202eX\"}";

// The service: every text of every answer is hostile.
Reply Serve(const RecordedRequest& r, const HostileTexts& hostile) {
  auto Answer = [&hostile](int status, std::string_view body) {
    return Reply::Json(status, Hostile(body, hostile));
  };
  const std::string& p = r.path;
  const std::string_view m = r.method;
  const std::string items = "/v1/ws/acme/items/";
  if (p == "/v1/cli") return Answer(200, R"({"appUrl":"https://app.example/@@"})");
  if (p == "/v1/cli/token")
    return Answer(201, R"({"token":"tok-9","key":{"id":9,"expiresAt":"2031-02-03T04:05:06Z"},
      "user":{"id":1,"name":"@@","code":"@@"},"workspace":{"id":3,"name":"@@","slug":"acme"}})");
  if (p == "/v1/system/version") return Answer(200, R"({"name":"@@","version":"@@","runEnv":"@@"})");
  if (p == "/v1/openapi.json") return Answer(200, kDocument);
  if (p == "/v1/ws/acme") return Answer(200, R"({"slug":"acme","name":"@@"})");
  if (p == "/v1/ws/acme/projects")
    return Answer(200, R"({"projects":[{"id":1,"code":"WEB","name":"@@","status":"@@"},
      {"id":2,"code":"O@@","name":"@@","status":"active"}]})");
  if (p == "/v1/ws/acme/projects/1/types")
    return Answer(200, R"({"types":[{"id":20,"code":"T@@","label":"@@","isActive":true,
      "initialStateId":200}]})");
  if (p == "/v1/ws/acme/projects/1/states")
    return Answer(200, R"({"states":[{"id":200,"name":"done","label":"@@","isInitial":true,
      "category":"done"}]})");
  if (p == "/v1/ws/acme/labels" || p == "/v1/ws/acme/projects/1/labels")
    return Answer(200, R"({"labels":[{"id":30,"name":"@@","isActive":true}]})");
  if (p == "/v1/ws/acme/members")
    return Answer(200, R"({"members":[{"userId":1,"userCode":"@@","fullname":"@@",
      "status":"active"}]})");
  if (p == "/v1/ws/acme/projects/1/item-templates")
    return Answer(200, R"({"templates":[{"id":1,"code":"R@@","name":"@@","isActive":true}]})");
  if (p == "/v1/ws/acme/projects/1/items") return Answer(201, kItem);
  if (p == "/v1/ws/acme/items/from-text")
    return Answer(200, R"({"items":[{"title":"@@","typeId":20,"priority":"@@",
      "due":"2027-03-01"}]})");
  if (p == "/v1/ws/acme/items/query") {
    if (r.body.find("bad") != std::string::npos)
      return Answer(200, R"({"diags":[{"severity":"error","code":"@@","data":{"@@":"@@"},
        "pos":{"start":1,"end":2}}]})");
    return Answer(200, R"({"total":5,"items":[{"code":"@@","stateName":"@@","priority":"@@",
      "ownerName":"@@","title":"@@"}]})");
  }
  if (p == "/v1/ws/acme/inbox") return Answer(201, R"({"id":9,"title":"@@","source":"cli"})");
  if (p == "/v1/ws/acme/links")
    return Answer(200, R"({"created":true,"link":{"id":1,"url":"https://x.example/@@",
      "tags":["@@","@@"],"title":"@@"}})");
  auto raw = [](std::string type, std::string body) {
    Reply reply{.headers = {{"Content-Type", std::move(type)}}, .body = std::move(body)};
    return reply;
  };
  if (p == "/v1/ws/acme/raw/text") return raw("text/plain", kRawText);
  if (p == "/v1/ws/acme/raw/events") return raw("text/event-stream", kRawEvents);
  if (p == "/v1/ws/acme/raw/json") return raw("application/json", kRawJson);
  if (p.starts_with(items) && p.ends_with("/comments")) {
    if (m == "POST")
      return Answer(422, R"({"code":"@@","message":"@@","data":{"@@":"@@","n":"@@"}})");
    return Answer(200, R"({"comments":[{"authorName":"@@","createdAt":"2024-01-15T03:30:00Z",
      "body":"@T\n@T"}]})");
  }
  if (p.starts_with(items)) return Answer(200, kItem);
  // The revocation of logout is refused, and the refusal is said.
  if (p.starts_with("/v1/ws/acme/tokens/")) return Answer(500, R"({"code":"@@","message":"@@"})");
  return Reply::Json(404, R"({"code":"not_found","message":"no route"})");
}

// A home of its own, where no browser can be started (addresses are
// printed instead), configured for a fake service whose every text is one
// of `hostile`'s: homes run side by side, each its own sequence of
// commands.
class HostileHome {
 public:
  explicit HostileHome(HostileTexts hostile) : hostile_(std::move(hostile)) {
    testing::WriteStub(home_, "xdg-open", "#!/bin/sh\nexit 3\n");
    WriteFile(testing::ConfigFileAt(home_), "server = \"" + service_.URL() + "/v1\"\n");
    service_.Fallback([this](const RecordedRequest& r) { return Serve(r, hostile_); });
  }
  ~HostileHome() { fs::remove_all(home_); }
  HostileHome(const HostileHome&) = delete;
  HostileHome& operator=(const HostileHome&) = delete;

  Outcome Run(std::vector<std::string> args, const std::string& input = "") const {
    return testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                .args = std::move(args),
                                .env = env_,
                                .input = input,
                                .cwd = home_,
                                .scratch = home_});
  }

  const fs::path& Home() const { return home_; }
  const std::map<std::string, std::string>& Env() const { return env_; }

 private:
  const HostileTexts hostile_;
  const fs::path home_ = testing::MakeHome("hostile");
  const std::map<std::string, std::string> env_ = testing::HomeEnv(home_);
  testing::FakeService service_;
};

class HostileText : public ::testing::Test {
 protected:
  Outcome Run(std::vector<std::string> args, const std::string& input = "") {
    return home_.Run(std::move(args), input);
  }

  HostileHome home_{{std::string(kEscaped), std::string(kEscaped)}};
};

TEST_F(HostileText, NoCommandPassesEscapeSequencesToTheTerminal) {
  struct Case {
    std::vector<std::string> args;
    int status = 0;
    std::string input;
    // Writes a text of the service (the others write only codes and counts).
    bool shows_text = true;
  };
  // In order: the sign-in saves the hostile names that later commands show.
  const Case cases[] = {
      {{"login", "--no-browser"}, 0, "the-code\n"},
      {{"whoami"}},
      {{"ws", "ls"}},
      {{"ws", "use", "acme"}},
      {{"project", "ls"}},
      {{"project", "use", "web"}},
      {{"project", "use", "nope"}, 1},
      // The hostile code is not offered at all.
      {{"project", "use", "--generate-shell-completion"}, 0, "", false},
      {{"version"}},
      {{"ls"}},
      {{"ls", "bad"}, 1},
      {{"show", "WEB-1"}},
      {{"open", "WEB-1"}},
      {{"new", "A", "title"}},
      {{"new", "A", "title", "-t", "nope"}, 1},
      {{"new", "--ai", "--yes", "a", "text"}},
      {{"add", "a", "note"}},
      {{"templates"}},
      {{"edit", "WEB-1", "--title", "x"}},
      {{"mv", "WEB-1", "done"}},
      {{"mv", "WEB-1", "nope"}, 1},
      {{"assign", "WEB-1", "me"}},
      {{"comment", "WEB-1", "looks", "good"}, 1},
      {{"link", "https://x.example/"}},
      {{"check", "WEB-1", "1"}, 0, "", false},
      {{"branch", "--print", "WEB-1"}, 0, "", false},
      {{"api"}},
      {{"api", "items.update", "--describe"}},
      {{"api", "items.get", "--describe"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    Outcome o = Run(c.args, c.input);
    EXPECT_EQ(o.status, c.status) << line << o.err;
    EXPECT_EQ(testing::FirstUnsafe(o.out, /*tab_allowed=*/true), "") << line << o.out;
    EXPECT_EQ(testing::FirstUnsafe(o.err, /*tab_allowed=*/true), "") << line << o.err;
    // The hostile text was shown, neutralised.
    if (c.shows_text) {
      EXPECT_NE((o.out + o.err).find("\uFFFD"), std::string::npos) << line << o.out << o.err;
    }
  }
}

// Every text of the service is a name that tries to forge a row or a
// column: "Alpha", a line end, a TAB or another character that breaks or
// reorders a line, then "* FORGED". Every line that shows the forged part
// shows "Alpha" before it, as one cell on one line.
TEST_F(HostileText, NamesNeverForgeARowOrAColumn) {
  const struct {
    std::string escaped;  // as JSON escapes it
    std::string shown;
  } names[] = {
      {R"(Alpha\n* FORGED)", "Alpha * FORGED"},
      {R"(Alpha\r* FORGED)", "Alpha * FORGED"},
      {R"(Alpha\r\n* FORGED)", "Alpha * FORGED"},
      {R"(Alpha\t* FORGED)", "Alpha * FORGED"},
      {R"(Alpha\u001b]0;* FORGED\u0007)", "Alpha\uFFFD]0;* FORGED\uFFFD"},
      {R"(Alpha\u0085* FORGED)", "Alpha\uFFFD* FORGED"},
      {R"(Alpha\u202e* FORGED)", "Alpha\uFFFD* FORGED"},
      {R"(Alpha\u2028* FORGED)", "Alpha\uFFFD* FORGED"},
  };
  struct Case {
    std::vector<std::string> args;
    int status = 0;
    std::string input;
    // The lines written, when the command writes a fixed number.
    int lines = -1;
    // Shows the names quoted, with their controls escaped.
    bool quoted = false;
  };
  // In order: the sign-in saves the names that later commands show.
  const Case cases[] = {
      {{"login", "--no-browser"}, 0, "the-code\n"},
      {{"whoami"}},
      {{"ws", "ls"}, 0, "", 1},
      {{"ws", "use", "acme"}, 0, "", 1},
      {{"project", "ls"}, 0, "", 2},
      {{"project", "use", "web"}, 0, "", 1},
      {{"version"}, 0, "", 2},
      {{"mv", "WEB-1", "nope"}, 1, "", 1},
      {{"comment", "WEB-1", "looks", "good"}, 1, "", 3},
      {{"new", "-p", "--generate-shell-completion"}, 0, "", 1},
      {{"api"}, 0, "", 4},
      {{"api", "items.get", "--describe"}},
      {{"api", "items.update", "--describe"}},
      // The method named by the document holds a line end.
      {{"api", "evil.get"}, 1, "", 1, true},
      {{"ls"}},
      {{"show", "WEB-1"}},
      {{"templates"}, 0, "", 1},
      // Signed out, and the token that stays valid, with the refusal.
      {{"logout"}, 0, "", 2},
  };
  // Each name in a home of its own, the names side by side: run one after
  // another, the 144 starts of a sanitizer build outlast a loaded machine's
  // patience.
  auto run_cases = [&cases](const std::string& escaped, const std::string& shown) {
    const HostileHome home({escaped, "Plain text"});
    for (const Case& c : cases) {
      std::string line;
      for (const auto& a : c.args) line += a + " ";
      line += "with " + shown;
      Outcome o = home.Run(c.args, c.input);
      EXPECT_EQ(o.status, c.status) << line << o.err;
      const std::string all = o.out + o.err;
      if (!c.quoted) {
        EXPECT_EQ(testing::LineForgedWithout(all, "FORGED", shown), "") << line;
      }
      if (c.lines >= 0) {
        std::istringstream lines(all);
        int count = 0;
        for (std::string l; std::getline(lines, l);) ++count;
        EXPECT_EQ(count, c.lines) << line << "\n" << all;
      }
    }
  };
  std::vector<std::thread> homes;
  for (const auto& name : names) homes.emplace_back(run_cases, name.escaped, name.shown);
  for (std::thread& home : homes) home.join();
}

TEST_F(HostileText, DataForProgramsIsTheServicesOwn) {
  ASSERT_EQ(Run({"login", "--no-browser"}, "the-code\n").status, 0);
  // The writer escapes what JSON must (and the line separator, as it always
  // has) and keeps the rest as the service sent it, C1 controls, DEL,
  // bidirectional overrides and invisible characters included.
  const std::string sent =
      "\\u001b[2J\\u001b]52;c;aGk=\\u0007\u009b31m\\r\u0085x\x7f\u202ey\u2066z\\u2028"
      "\u00adv\u200bw\ufeff";
  for (std::vector<std::string> args : {std::vector<std::string>{"--json", "show", "WEB-1"},
                                        {"--json", "ls"},
                                        {"--json", "api"},
                                        {"--json", "api", "items.get", "--describe"}}) {
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 0) << args.back() << o.err;
    EXPECT_NE(o.out.find(sent), std::string::npos) << args.back() << o.out;
    EXPECT_EQ(o.out.find("\uFFFD"), std::string::npos) << args.back() << o.out;
  }
  // An answer of `tavro api` piped to a program is the service's own, byte
  // for byte.
  Outcome answer = Run({"api", "items.get", "code=WEB-1"});
  EXPECT_EQ(answer.status, 0) << answer.err;
  EXPECT_NE(answer.out.find(kEscaped), std::string::npos) << answer.out;
  EXPECT_EQ(Run({"api", "raw.get", "kind=text"}).out, kRawText);
  EXPECT_EQ(Run({"api", "raw.get", "kind=events"}).out, kRawEvents);
  EXPECT_EQ(Run({"api", "raw.get", "kind=json"}).out, "{\n  \"t\": \"\u009b31m \u202eX\"\n}\n");
}

// On a terminal the same answers are shown neutralised, their lines and
// tabs kept: the pane keeps its title and its screen.
TEST_F(HostileText, ApiAnswersOnATerminalAreNeutralised) {
  if (!testing::TmuxPane::Available()) GTEST_SKIP() << "tmux is needed";
  ASSERT_EQ(Run({"login", "--no-browser"}, "the-code\n").status, 0);
  testing::TmuxPane pane(home_.Home().string(), "api");
  const std::string exports = "export " + testing::ShellAssignments(home_.Env());
  const std::string tavro = std::string(TAVRO_BUILD_DIR) + "/tavro api raw.get kind=";
  pane.Run({exports, "printf '\\033]2;kept-title\\033\\\\'", "clear"},
           "echo before; " + tavro + "text; " + tavro + "events; " + tavro + "json");
  ASSERT_EQ(pane.WaitForStatus(), "0\n") << pane.Screen();
  const std::string screen = pane.Screen();
  EXPECT_EQ(pane.Tmux("display-message -p -t pane '#{pane_title}'"), "kept-title\n");
  EXPECT_NE(screen.find("before\n"), std::string::npos) << "not cleared: " << screen;
  // The terminal expands the tab to its next stop.
  const std::string shown = "\uFFFD]0;PWNED-TITLE\uFFFD\uFFFD[2J\uFFFD]52;c;aGk=\uFFFD\uFFFD31m\uFFFDX ";
  EXPECT_NE(screen.find("\n" + shown), std::string::npos) << screen;
  EXPECT_NE(screen.find("data: " + shown), std::string::npos) << screen;
  EXPECT_NE(screen.find("Y\nnext line\nevent: note\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\"t\": \"\uFFFD31m \uFFFDX\""), std::string::npos) << screen;
}

}  // namespace
}  // namespace tavro
