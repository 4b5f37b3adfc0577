// The runner's small parts on their own: reading output lines, cutting
// texts by characters, writing the cost, choosing the command line, and the
// lenient reading of the coding agents' events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "agent/claude_event.h"
#include "agent/codex_event.h"
#include "agent/coding_agent.h"
#include "agent/finish.h"
#include "agent/line_reader.h"
#include "agent/shorten.h"
#include "agent/stepper.h"
#include "client/typed_client.h"
#include "tests/support/files.h"

namespace tavro::agent {
namespace {

// What ReadLines collected: the lines read before the end of input or a failure, and the failure's
// text when Next reported one.
struct Read {
  std::vector<std::string> lines;
  std::optional<std::string> error;
};

// The lines of `text` read with a buffer of 4 bytes at first and lines of
// at most 16 bytes, line feed included.
Read ReadLines(const std::string& text) {
  // The temporary file is unlinked as soon as it is written, so it goes away when the descriptor
  // is closed; the seek back to the start lets the reader see everything written.
  char path[] = "/tmp/tavro-lines-XXXXXX";
  const int fd = ::mkstemp(path);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::lseek(fd, 0, SEEK_SET);
  ::unlink(path);
  // A 4-byte start is shorter than most lines in the cases, so a line often takes more than one
  // fill of the buffer.
  LineReader reader(fd, 4, 16);
  Read read;
  while (true) {
    // Next has three outcomes: a failure, which ends the loop with its text; an empty optional,
    // which is the end of input; or one line, with its line feed and any carriage return before it
    // removed.
    auto line = reader.Next();
    if (!line) {
      read.error = line.error().Text();
      break;
    }
    if (!*line) break;
    read.lines.emplace_back(**line);
  }
  ::close(fd);
  return read;
}

TEST(AgentLineReader, SplitsAtLineFeedsUpToTheLongestLine) {
  const std::string too_long = "the coding agent wrote a line longer than 16 bytes";
  struct Case {
    std::string text;
    Read want;
  };
  // Traced cases: a lone carriage return inside a line is kept; empty lines are kept; a last line
  // without a line feed is still returned; 15 x's plus a line feed (16 bytes) pass, while 16 x's
  // fail with or without a line feed after them; lines read before the failure ("ok") stay, and
  // nothing after it ("more") is read.
  const std::vector<Case> cases = {
      {"", {}},
      {"a\nb\n", {{"a", "b"}}},
      {"a\r\nb", {{"a", "b"}}},
      {"a\r\n\r\n\nlast\r", {{"a", "", "", "last"}}},
      {"cr\rinside\n", {{"cr\rinside"}}},
      {std::string(15, 'x') + "\n" + std::string(15, 'y'), {{std::string(15, 'x'), std::string(15, 'y')}}},
      {"ok\n" + std::string(16, 'x') + "\nmore\n", {{"ok"}, too_long}},
      {"ok\n" + std::string(16, 'x'), {{"ok"}, too_long}},
  };
  for (const Case& c : cases) {
    const Read got = ReadLines(c.text);
    EXPECT_EQ(got.lines, c.want.lines) << c.text;
    EXPECT_EQ(got.error, c.want.error) << c.text;
  }
}

TEST(AgentLineReader, ALongLineTellsItsLimitInMegabytes) {
  int fds[2];
  // Closing the write end first means the reader meets end of input on its first read.
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  LineReader reader(fds[0]);
  auto line = reader.Next();
  ASSERT_TRUE(line);
  EXPECT_FALSE(*line);
  EXPECT_TRUE(reader.Discard());
  ::close(fds[0]);
  // 16 << 20 is 16,777,216 bytes, the "16 MiB" that the runner's long-line error names.
  EXPECT_EQ(LineReader::kLongestLine, std::size_t{16} << 20);
}

TEST(AgentShorten, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string want;
  };
  // The limit counts UTF-8 characters: six two-byte letters cut to 4 keep 8 bytes, the four-byte
  // emoji counts as one, and each of the bytes 0xff and 0xfe counts as one character, so a limit
  // of 3 keeps them and "a".
  const std::vector<Case> cases = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"şğüöçı", 4, "şğüö"},
      {"a😀b", 2, "a😀"},
      {"\xff\xfe" "abc", 3, "\xff\xfe" "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shorten(c.text, c.limit), c.want) << c.text;
}

TEST(AgentFinish, CostHasSixDecimalsRounded) {
  struct Case {
    double cost;
    std::string want;
  };
  // Rounding to six places: 0.1234567 goes up to 0.123457, 0.1234564 goes down to 0.123456,
  // 0.0000001 becomes all zeros, and 2.0000009 carries into 2.000001.
  const std::vector<Case> cases = {
      {0, "0.000000"},         {0.1234567, "0.123457"}, {0.1234564, "0.123456"},
      {1.5, "1.500000"},       {0.0000001, "0.000000"}, {123.4567894, "123.456789"},
      {2.0000009, "2.000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(CostText(c.cost), c.want) << c.cost;
}

TEST(AgentFinish, BodyHoldsAllSixMembers) {
  auto text = [](const RunOutcome& o) { return json::Encode(FinishBody(o)).value(); };
  // A default outcome reports status "done" with zero counts, empty texts and cost "0.000000";
  // setting Failed turns the status into "failed".
  EXPECT_EQ(text({}),
            R"({"cost":"0.000000","error":"","inputTokens":0,"outputTokens":0,"result":"","status":"done"})");
  EXPECT_EQ(text({.Result = "r", .InputTokens = 3, .OutputTokens = 4, .Cost = 0.25, .Failed = true, .Error = "e"}),
            R"({"cost":"0.250000","error":"e","inputTokens":3,"outputTokens":4,"result":"r","status":"failed"})");
}

TEST(AgentCommandLine, ExtraArgumentsGoToClaudeAndCodexOnly) {
  const std::vector<std::string> args = {"--model", "x,y"};
  using Words = std::vector<std::string>;
  // For claude the second argument is ignored and the extra arguments follow the fixed flags. For
  // codex they sit before the trailing "-". A command goes to sh -c as one word, and the extra
  // arguments are dropped. Unknown kinds and wrong case give nullopt.
  EXPECT_EQ(AgentCommand("claude", "ignored", args),
            (Words{"claude", "-p", "--output-format", "stream-json", "--verbose", "--model", "x,y"}));
  EXPECT_EQ(AgentCommand("codex", "", args), (Words{"codex", "exec", "--json", "--model", "x,y", "-"}));
  EXPECT_EQ(AgentCommand("command", "make test; rm -f x", args), (Words{"sh", "-c", "make test; rm -f x"}));
  EXPECT_EQ(AgentCommand("model", "", args), std::nullopt);
  EXPECT_EQ(AgentCommand("Claude", "", args), std::nullopt);
}

// Fewer steps than a batch, so nothing is sent: the client is never called.
class AgentEvents : public ::testing::Test {
 protected:
  // Port 9 on loopback is the address of this client, which stays unused, as the class comment
  // says.
  api::ClientWithResponses client = client::API("http://127.0.0.1:9/v1", "").value();
  io::StringWriter out;
  Stepper steps{Context::Background(), client, "acme", 5, out};
  RunOutcome outcome;
};

TEST_F(AgentEvents, MemberNamesMatchInAnyCase) {
  // Members are matched whatever their case, and input tokens add the cache reads: 3 + 2 = 5. The
  // codex agent message then replaces the result and adds one pending step.
  ClaudeEvent(R"({"TYPE":"result","Result":"x","Total_Cost_USD":1.25,"USAGE":{"Input_Tokens":3,"CACHE_READ_INPUT_TOKENS":2}})",
              steps, outcome);
  EXPECT_EQ(outcome.Result, "x");
  EXPECT_EQ(outcome.Cost, 1.25);
  EXPECT_EQ(outcome.InputTokens, 5);
  CodexEvent(R"({"Type":"item.completed","ITEM":{"Type":"agent_message","Text":"y"}})", steps, outcome);
  EXPECT_EQ(outcome.Result, "y");
  EXPECT_EQ(steps.Pending().size(), 1u);
}

TEST_F(AgentEvents, LinesOfAnotherShapeArePassedOverWhole) {
  // Each line is broken JSON, not an object, or has one member of the wrong type (1.5 tokens,
  // content that is not an array, numeric text, tokens given as a string). The checks after the
  // loop show that even the valid members of such a line, such as result "x", are not applied.
  for (const char* line : {"", "plain text", "[1,2]", "\"result\"", "null",
                           R"({"type":"result","result":"x","usage":{"input_tokens":1.5}})",
                           R"({"type":"assistant","message":{"content":{"type":"text"}}})",
                           R"({"type":"item.completed","item":{"type":"agent_message","text":7}})",
                           R"({"type":"turn.completed","usage":{"input_tokens":"9"}})",
                           R"({"type":"error")"}) {
    ClaudeEvent(line, steps, outcome);
    CodexEvent(line, steps, outcome);
  }
  EXPECT_EQ(steps.Pending().size(), 0u);
  EXPECT_EQ(json::Encode(FinishBody(outcome)).value(),
            R"({"cost":"0.000000","error":"","inputTokens":0,"outputTokens":0,"result":"","status":"done"})");
}

TEST_F(AgentEvents, ATrueErrorFlagStaysAndTokenSumsWrapRatherThanOverflow) {
  // Once an error flag is true, a later false result does not clear it, though the later result
  // text still replaces the earlier one.
  ClaudeEvent(R"({"type":"result","is_error":true})", steps, outcome);
  ClaudeEvent(R"({"type":"result","is_error":false,"result":"later"})", steps, outcome);
  EXPECT_TRUE(outcome.Failed);
  EXPECT_EQ(outcome.Error, "Claude Code ended with an error");
  EXPECT_EQ(outcome.Result, "later");
  // INT64_MAX plus 1 wraps to INT64_MIN instead of stopping or failing.
  CodexEvent(R"({"type":"turn.completed","usage":{"input_tokens":9223372036854775807}})", steps, outcome);
  CodexEvent(R"({"type":"turn.completed","usage":{"input_tokens":1}})", steps, outcome);
  EXPECT_EQ(outcome.InputTokens, INT64_MIN);
}

TEST_F(AgentEvents, AToolWithoutInputHasAnEmptyBody) {
  // A tool_use without input gets an empty body, while an explicit null input is kept as the text
  // "null"; the text block in between becomes a message step with no name, and the order of blocks
  // is kept.
  ClaudeEvent(R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"Read"},{"type":"text","text":"x"},{"type":"tool_use","name":"Bash","input":null}]}})",
              steps, outcome);
  std::vector<std::string> bodies;
  for (const auto& step : steps.Pending()) bodies.push_back(step.Kind + ":" + step.Name + ":" + step.Body);
  EXPECT_EQ(bodies, (std::vector<std::string>{"tool:Read:", "message::x", "tool:Bash:null"}));
}

}  // namespace
}  // namespace tavro::agent
