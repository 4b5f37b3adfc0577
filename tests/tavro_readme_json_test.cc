// README.md names the commands that write JSON with --json and those that
// print text whatever it says. This test reads both lists from the README,
// runs each command named there with --json against the fake service, and
// holds the README to what the program writes: one JSON value, or text.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

// How each command that the README may name is run, and what it reads.
struct JsonCase {
  // The arguments that follow --json.
  std::vector<std::string> args;
  // Text piped to standard input. Only login uses it, as the code that a user pastes.
  std::string input;
};

// Keys are the names as the README writes them inside backticks, for example "project ls". The
// test fails for any key that the README's bullet does not name, and for any name there that has
// no key.
const std::map<std::string, JsonCase> kRuns = {
    {"ls", {{"ls"}}},
    {"show", {{"show", "WEB-12"}}},
    {"new", {{"new", "-p", "WEB", "-t", "BUG", "Login", "page", "crashes"}}},
    {"add", {{"add", "Call", "the", "printer", "vendor"}}},
    {"edit", {{"edit", "WEB-12", "--priority", "high"}}},
    {"mv", {{"mv", "WEB-12", "Done"}}},
    {"assign", {{"assign", "WEB-12", "none"}}},
    {"check", {{"check", "WEB-12", "1"}}},
    {"link", {{"link", "https://go.dev/doc/effective_go"}}},
    {"templates", {{"templates", "-p", "WEB"}}},
    {"whoami", {{"whoami"}}},
    {"project ls", {{"project", "ls"}}},
    {"api", {{"api"}}},
    {"login", {{"login", "--no-browser"}, "the-code\n"}},
    {"logout", {{"logout"}}},
    {"ws", {{"ws", "ls"}}},
    {"project use", {{"project", "use", "WEB"}}},
    {"comment", {{"comment", "WEB-12", "Looks", "good"}}},
    {"open", {{"open", "WEB-12"}}},
    {"branch", {{"branch", "--print", "WEB-12"}}},
    {"version", {{"version"}}},
};

// The README's bullet on --json: the commands before "write JSON", and those
// between the end of that sentence and "print text".
struct JsonLists {
  std::vector<std::string> json, text;
};

// Takes the bullet from "\n- `--json`" up to the next "\n- ". Backticked names before "write JSON"
// form the JSON list. Names between the following '.' and "print text" form the text list.
// Example: "- `--json`: `ls` and `show` write JSON. `login` prints text." gives json {ls, show}
// and text {login}. If a marker is missing, both lists come back empty.
JsonLists ReadmeLists() {
  const std::string readme = testing::ReadFile(std::string(TAVRO_SOURCE_DIR) + "/README.md");
  const std::size_t begin = readme.find("\n- `--json`");
  if (begin == std::string::npos) return {};
  // When no bullet follows, find returns npos, and substr takes the rest of the README.
  const std::string bullet = readme.substr(begin, readme.find("\n- ", begin + 1) - begin);
  const std::size_t json_end = bullet.find("write JSON");
  // If "write JSON" is absent, this result is never used, because the check below returns first.
  const std::size_t text_begin = bullet.find('.', json_end);
  const std::size_t text_end = bullet.find("print text");
  if (json_end == std::string::npos || text_end == std::string::npos) return {};
  auto spans = [&](std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    // Group 1 is the text between the backticks. "--json" itself is skipped.
    const std::regex code("`([^`]+)`");
    const std::string part = bullet.substr(from, to - from);
    for (std::sregex_iterator it(part.begin(), part.end(), code), end; it != end; ++it)
      if ((*it)[1] != "--json") out.push_back((*it)[1]);
    return out;
  };
  return {spans(0, json_end), spans(text_begin, text_end)};
}

class ReadmeJson : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeHome("readme-json");
    // A browser opener that opens nothing and succeeds.
    testing::WriteStub(home_, "xdg-open", "#!/bin/sh\nexit 0\n");
    env_ = testing::HomeEnv(home_);
    // TZ=UTC keeps printed times independent of the host's zone.
    env_["TZ"] = "UTC";
    // Signs in to workspace acme with WEB as the project, which the routes below serve.
    testing::SignInToAcme(home_, service_.URL() + "/v1", "WEB", "Ada Lovelace");
    Routes();
  }
  void TearDown() override { fs::remove_all(home_); }

  void Routes() {
    // One body serves both GET and PATCH of WEB-12, so edit, mv, assign and check all get back an
    // item they can print.
    const std::string item = R"({"id":12,"code":"WEB-12","title":"Fix workspace selection",
      "projectId":1,"projectCode":"WEB","stateLabel":"In progress","priority":"high",
      "description":"- [ ] one","checklist":{"done":0,"total":1}})";
    service_.On("GET", "/v1/ws/acme", Reply::Json(200, R"({"slug":"acme","name":"Acme"})"));
    service_.On("GET", "/v1/ws/acme/projects",
                Reply::Json(200, R"({"projects":[{"code":"WEB","id":1,"name":"Web site"}]})"));
    service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":1,"items":[
      {"code":"WEB-12","stateName":"In progress","priority":"high","title":"Fix it"}]})"));
    service_.On("GET", "/v1/ws/acme/items/WEB-12", Reply::Json(200, item));
    service_.On("PATCH", "/v1/ws/acme/items/WEB-12", Reply::Json(200, item));
    service_.On("GET", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(200, R"({"comments":[]})"));
    service_.On("POST", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(201, R"({"id":5})"));
    service_.On("GET", "/v1/ws/acme/projects/1/types", Reply::Json(200, R"({"types":[
      {"id":12,"code":"BUG","label":"Bug","isActive":true,"initialStateId":102}]})"));
    service_.On("GET", "/v1/ws/acme/projects/1/states", Reply::Json(200, R"({"states":[
      {"id":102,"name":"todo","label":"Todo","isInitial":true},
      {"id":104,"name":"done","label":"Done","category":"done"}]})"));
    service_.On("POST", "/v1/ws/acme/projects/1/items",
                Reply::Json(201, R"({"id":50,"code":"WEB-50","title":"Login page crashes"})"));
    service_.On("POST", "/v1/ws/acme/inbox",
                Reply::Json(201, R"({"id":9,"title":"Call the printer vendor","source":"cli"})"));
    service_.On("POST", "/v1/ws/acme/links", Reply::Json(200, R"({"created":true,
      "link":{"url":"https://go.dev/doc/effective_go","tags":[]}})"));
    service_.On("GET", "/v1/ws/acme/projects/1/item-templates", Reply::Json(200, R"({"templates":[
      {"id":2,"code":"RELEASE","name":"Release","isActive":true,"typeId":12}]})"));
    service_.On("GET", "/v1/openapi.json", Reply::Json(200, R"({"openapi":"3.1.0","paths":{
      "/v1/ws/{ws}/items/{code}":{"get":{"operationId":"PmItem","summary":"One item"}}}})"));
    service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
    service_.On("POST", "/v1/cli/token",
                Reply::Json(201, R"({"token":"tok-9",)"
                                 R"("key":{"id":9,"expiresAt":"2031-02-03T04:05:06Z"},)"
                                 R"("user":{"id":1,"name":"Ada","code":"ADA"},)"
                                 R"("workspace":{"id":3,"name":"Acme","slug":"acme"}})"));
    service_.On("GET", "/v1/system/version",
                Reply::Json(200, R"({"name":"tavro-api","version":"1.2.3","runEnv":"test"})"));
  }

  // --json comes before the command's own arguments. at() would throw for an unknown name, but the
  // test checks contains() before calling.
  testing::Outcome RunWithJson(const std::string& command) {
    const JsonCase& c = kRuns.at(command);
    std::vector<std::string> args{"--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    return testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                .args = args,
                                .env = env_,
                                .input = c.input,
                                .cwd = home_,
                                .scratch = home_});
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
  testing::FakeService service_;
};

// True only if the output ends in a newline and the whole of it parses as JSON. An empty output
// counts as text.
bool IsOneJsonValue(const std::string& out) {
  return !out.empty() && out.back() == '\n' && json::Parse(out).has_value();
}

TEST_F(ReadmeJson, TheListedCommandsWriteWhatTheReadmeSays) {
  const JsonLists lists = ReadmeLists();
  ASSERT_FALSE(lists.json.empty()) << "README.md's --json bullet names no JSON command";
  ASSERT_FALSE(lists.text.empty()) << "README.md's --json bullet names no text command";
  // The sign-out last: the commands before it need the workspace.
  std::vector<std::pair<std::string, bool>> runs;  // the command, whether it writes JSON
  for (const std::string& command : lists.json) runs.emplace_back(command, true);
  for (const std::string& command : lists.text) runs.emplace_back(command, false);
  // Moves logout to the end and keeps the others' order: [ls, logout, show] becomes [ls, show,
  // logout].
  std::stable_partition(runs.begin(), runs.end(),
                        [](const auto& r) { return r.first != "logout"; });
  // Collects every name the README gives. The loop at the end checks that each kRuns entry is
  // among them.
  std::set<std::string> named;
  for (const auto& [command, writes_json] : runs) {
    SCOPED_TRACE((writes_json ? "JSON: " : "text: ") + command);
    named.insert(command);
    // An assertion, so the first README name with no kRuns entry stops the test.
    ASSERT_TRUE(kRuns.contains(command)) << "no way to run it here";
    const testing::Outcome o = RunWithJson(command);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(IsOneJsonValue(o.out), writes_json) << o.out;
  }
  for (const auto& [command, run] : kRuns)
    EXPECT_TRUE(named.contains(command)) << "README.md's --json bullet leaves out " << command;
}

}  // namespace
}  // namespace tavro
