#include "agent/runner.h"

#include <fmt/format.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/coding_agent.h"
#include "agent/finish.h"
#include "api/gen/core.h"
#include "client/service_error.h"
#include "client/typed_client.h"
#include "work/answer.h"

namespace tavro::agent {

namespace {

constexpr std::chrono::seconds kDefaultInterval{10};

// Each line goes out as it happens, for a user watching the runner and for
// a log collector reading its pipe alike.
void Line(io::Writer& out, std::string_view text) {
  out << text << '\n';
  out.flush();
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string Label(const api::AgentRun& run) {
  if (run.ChatId) return fmt::format("chat {} {}", *run.ChatId, run.ItemCode);
  return run.ItemCode + " " + run.ItemTitle;
}

// The waiting run, or nothing when none waits. A success answer without
// its claim record is a failed claim.
Result<std::optional<api::AgentWork>> Claim(const Context& ctx,
                                            const api::ClientWithResponses& client,
                                            const std::string& ws, const std::string& host) {
  auto claim = work::SuccessRecord(client.PmAgentRunClaimWithResponse(ctx, ws, {.Host = host}),
                                   &api::PmAgentRunClaimResponse::JSON200);
  if (!claim) return std::unexpected(claim.error());
  return std::move(claim->Work);
}

void CarryOut(const Context& ctx, const api::ClientWithResponses& client,
              const api::AgentWork& claimed, const RunOptions& opts) {
  io::Writer& out = *opts.Out;
  const api::AgentRun& run = claimed.Run;
  Line(out, fmt::format("run {}: {} ({})", run.Id, Label(run),
                        std::string_view(claimed.Agent.Runner)));
  const RunOutcome outcome = Do(ctx, client, claimed, opts);
  if (outcome.ByRunner) Line(out, fmt::format("run {} failed: {}", run.Id, outcome.Error));
  const api::AgentFinish body = FinishBody(outcome);
  // Not under ctx: an interrupted run must still be reported, or it stays
  // claimed on the service for good. The client's time-out bounds the call.
  auto finished = client::Check(
      client.PmAgentRunFinishWithResponse(Context::Background(), opts.Workspace, run.Id, body));
  if (!finished) {
    Line(out, "finish: " + finished.error().Text());
  } else {
    Line(out, fmt::format("run {}: {}", run.Id, std::string_view(body.Status)));
  }
}

}  // namespace

Status Run(const Context& ctx, RunOptions opts) {
  auto client = client::API(opts.Server, opts.Token);
  if (!client) return Fail(client.error());
  io::Writer& out = *opts.Out;
  const std::string host = opts.Host.empty() ? HostName() : opts.Host;
  const Clock::duration interval =
      opts.Interval > Clock::duration::zero() ? Clock::duration(opts.Interval) : kDefaultInterval;
  while (!ctx.Done()) {
    // Not cut short by an interrupt: the service may have handed out a run
    // already, and a run handed out must be finished. The client's time-out
    // bounds the call.
    auto claim = Claim(Context::Background(), *client, opts.Workspace, host);
    if (!claim && ctx.Done()) return {};
    if (!claim) Line(out, "claim: " + claim.error().Text());
    if (claim && *claim) {
      CarryOut(ctx, *client, **claim, opts);
      if (opts.Once) return {};
      continue;
    }
    if (opts.Once) {
      Line(out, "no run waits");
      if (!claim)
        return Fail(Error("claim: " + claim.error().Text(), std::make_shared<ClaimFailed>()));
      return {};
    }
    const bool ended = opts.Wait ? opts.Wait(ctx, interval) : ctx.WaitFor(interval);
    if (ended) return {};
  }
  return {};
}

}  // namespace tavro::agent
