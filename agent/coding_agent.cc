#include "agent/coding_agent.h"

#include <memory>
#include <utility>

#include "agent/claude_event.h"
#include "agent/codex_event.h"
#include "agent/line_reader.h"
#include "agent/shorten.h"
#include "agent/stepper.h"
#include "base/fold.h"
#include "proc/child.h"

namespace tavro::agent {

namespace {

using EventReader = void (*)(std::string_view, Stepper&, RunOutcome&);

// Why a run that the runner's interrupt ended failed.
constexpr std::string_view kInterrupted = "interrupted";

// Marks `outcome` as failed by the runner for `error`; what the coding
// agent reported before stays.
void FailByRunner(RunOutcome& outcome, std::string_view error) {
  outcome.Failed = true;
  outcome.Error = std::string(error);
  outcome.ByRunner = true;
}

RunOutcome FailedByRunner(std::string_view error) {
  RunOutcome outcome;
  FailByRunner(outcome, error);
  return outcome;
}

// Reads the child's output to its end, or to the child's end when what it
// left running still holds the pipe. A line too long or a failed read
// ends the reading, not the run: the rest of the output is dropped (or,
// when it cannot be read, the child is ended) so that the child is never
// left blocked on a full pipe.
Status ReadOutput(proc::Child& child, EventReader read_event, std::string* output,
                  Stepper& steps, RunOutcome& outcome) {
  LineReader lines(child.Output());
  lines.EndWith(child.Ended());
  while (true) {
    auto line = lines.Next();
    if (!line) {
      if (!lines.Discard()) child.Kill();
      return std::unexpected(line.error());
    }
    if (!*line) return {};
    if (output) {
      *output += **line;
      *output += '\n';
    }
    if (read_event) read_event(**line, steps, outcome);
  }
}

// Why a child that ended with `exit` failed: the exit error, then what it
// said on standard error. The real coding agents give their reason only as
// events and leave standard error empty, so then the reason the events
// gave takes its place; either way it is cut to the same limit.
std::string ExitFailure(const Error& exit, std::string_view error_output,
                        std::string_view event_error) {
  const std::string_view reason =
      TrimSpace(error_output).empty() ? event_error : error_output;
  const std::string text = exit.Text() + "\n" + std::string(Shorten(reason, kErrorLimit));
  return std::string(TrimSpace(text));
}

}  // namespace

std::optional<std::vector<std::string>> AgentCommand(std::string_view runner,
                                                     std::string_view command,
                                                     const std::vector<std::string>& args) {
  std::vector<std::string> words;
  if (runner == "claude") {
    words = {"claude", "-p", "--output-format", "stream-json", "--verbose"};
    words.insert(words.end(), args.begin(), args.end());
  } else if (runner == "codex") {
    words = {"codex", "exec", "--json"};
    words.insert(words.end(), args.begin(), args.end());
    words.emplace_back("-");
  } else if (runner == "command") {
    words = {"sh", "-c", std::string(command)};
  } else {
    return std::nullopt;
  }
  return words;
}

RunOutcome Do(const Context& ctx, const api::ClientWithResponses& client,
              const api::AgentWork& claimed, const RunOptions& opts) {
  Stepper steps(ctx, client, opts.Workspace, claimed.Run.Id, *opts.Out);
  RunOutcome outcome = [&] {
    const std::string& runner = claimed.Agent.Runner;
    auto argv = AgentCommand(runner, claimed.Agent.Command, opts.Args);
    if (!argv) return FailedByRunner("this agent runs on the server, not in a runner");
    // Claimed as the runner was interrupted: finished, but not begun.
    if (ctx.Done()) return FailedByRunner(kInterrupted);
    // Bad bytes take one character each, at most four bytes a character.
    auto started = proc::Child::Start({.argv = std::move(*argv),
                                       .dir = opts.Dir,
                                       .input = claimed.Prompt,
                                       .error_bytes = 4 * kErrorLimit});
    if (!started) return FailedByRunner(started.error().Text());
    // Shared with the cancellation callback, which may still be running on
    // the cancelling thread after this function has returned.
    std::shared_ptr<proc::Child> child = std::move(*started);
    auto kill_on_cancel = ctx.OnCancel([child] { child->Kill(); });

    RunOutcome done;
    const EventReader read_event =
        runner == "claude" ? ClaudeEvent : runner == "codex" ? CodexEvent : nullptr;
    std::string output;
    const Status read = ReadOutput(*child, read_event, runner == "command" ? &output : nullptr,
                                   steps, done);
    const Status ended = child->Wait();
    if (runner == "command") done.Result = std::string(TrimSpace(output));
    if (!ended) {
      done.Failed = true;
      done.Error = ExitFailure(ended.error(), child->ErrorText(), done.Error);
    }
    // The output that could not be read is the cause of what followed.
    if (!read) FailByRunner(done, read.error().Text());
    // The run did not end of itself: say so, rather than "signal: Killed".
    if (!ended && ctx.Done() && child->Killed()) FailByRunner(done, kInterrupted);
    return done;
  }();
  steps.Flush();
  return outcome;
}

}  // namespace tavro::agent
