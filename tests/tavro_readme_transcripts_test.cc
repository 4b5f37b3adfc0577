// The transcripts of README.md are the real program's output against the
// fake service: this test runs the commands each shows and compares the
// block between the README's transcript markers with what they print.
// With TAVRO_README_WRITE=1 it writes the block instead
// (scripts/readme-transcripts.sh), so a change of output is one command
// away from a current README.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

// The closing fence followed by the end marker. A transcript's block runs from just after its
// opening fence up to this.
constexpr std::string_view kEnd = "```\n<!-- end transcript -->";

// Each transcript's name, as its marker gives it, and its commands, as a
// user types them.
struct Transcript {
  // Matched against the README's "<!-- transcript: NAME -->" line, which must be followed by an
  // opening fence.
  std::string name;
  // Each command runs as its own process. Their outputs are joined in order into one block.
  std::vector<std::vector<std::string>> commands;
};
// The first transcript shows two commands in one block, the second a single command.
const Transcript kTranscripts[] = {
    {"tavro", {{"ls", "owner:@me", "-category:done,canceled"}, {"show", "WEB-12"}}},
    {"tavro branch", {{"branch", "--print", "WEB-12"}}},
};

class ReadmeTranscripts : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testing::MakeHome("readme");
    env_ = testing::HomeEnv(home_);
    env_["TZ"] = "UTC";
    testing::SignInToAcme(home_, service_.URL() + "/v1", "WEB", "Ada Lovelace");
    service_.On("GET", "/v1/ws/acme/projects",
                Reply::Json(200, R"({"projects":[{"code":"WEB","id":1,"name":"Web site"}]})"));
    service_.On("POST", "/v1/ws/acme/items/query", Reply::Json(200, R"({"total":3,"items":[
      {"code":"WEB-12","stateName":"In progress","priority":"high","ownerName":"Ada Lovelace",
       "title":"Fix workspace selection"},
      {"code":"WEB-9","stateName":"Todo","priority":"medium","ownerName":"Ada Lovelace",
       "title":"Footer links point to the old domain"},
      {"code":"WEB-4","stateName":"Review","priority":"urgent","ownerName":"Ada Lovelace",
       "title":"Login page crashes on an empty password"}]})"));
    service_.On("GET", "/v1/ws/acme/items/WEB-12", Reply::Json(200, R"({"code":"WEB-12",
      "title":"Fix workspace selection","projectCode":"WEB","typeName":"Bug",
      "stateLabel":"In progress","priority":"high","ownerName":"Ada Lovelace",
      "description":"Switching workspaces keeps the old project selected."})"));
    service_.On("GET", "/v1/ws/acme/items/WEB-12/comments", Reply::Json(200, R"({"comments":[
      {"authorName":"Bob","createdAt":"2024-01-15T09:30:00Z","body":"Seen on Firefox too."}]})"));
  }
  void TearDown() override { fs::remove_all(home_); }

  // Builds the block as a user would see it, for example "$ tavro show WEB-12\n" followed by that
  // command's standard output. stderr is left out. A non-zero status is flagged, but the block is
  // still built.
  std::string Run(const Transcript& transcript) {
    std::string text;
    for (const auto& args : transcript.commands) {
      testing::Outcome o = testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                                .args = args,
                                                .env = env_,
                                                .cwd = home_,
                                                .scratch = home_});
      EXPECT_EQ(o.status, 0) << o.err;
      text += "$ tavro";
      for (const auto& a : args) text += " " + a;
      text += "\n" + o.out;
    }
    return text;
  }

  fs::path home_;
  std::map<std::string, std::string> env_;
  testing::FakeService service_;
};

TEST_F(ReadmeTranscripts, AreTheProgramsOwnOutput) {
  const std::string path = std::string(TAVRO_SOURCE_DIR) + "/README.md";
  std::string readme = testing::ReadFile(path);
  // Write mode is on only when the variable is exactly "1".
  const char* write = std::getenv("TAVRO_README_WRITE");
  for (const Transcript& transcript : kTranscripts) {
    SCOPED_TRACE(transcript.name);
    const std::string begin_marker = "<!-- transcript: " + transcript.name + " -->\n```\n";
    const auto begin = readme.find(begin_marker);
    ASSERT_NE(begin, std::string::npos) << "README.md has no transcript marker";
    // The search for the end starts after the opening fence, so it finds this transcript's end
    // marker rather than an earlier one.
    const auto from = begin + begin_marker.size();
    const auto end = readme.find(kEnd, from);
    ASSERT_NE(end, std::string::npos) << "README.md's transcript has no end marker";
    const std::string now = Run(transcript);
    if (write && std::string(write) == "1") {
      // The replacement happens only in memory. Each later transcript searches the updated text
      // again, so earlier replacements do not shift its positions.
      readme.replace(from, end - from, now);
      continue;
    }
    EXPECT_EQ(readme.substr(from, end - from), now)
        << "README.md's transcript is out of date: run scripts/readme-transcripts.sh";
  }
  // The README is written once, after every block has been replaced.
  if (write && std::string(write) == "1") testing::WriteFile(path, readme);
}

}  // namespace
}  // namespace tavro
