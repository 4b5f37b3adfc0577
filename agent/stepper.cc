/*
 * Queues one run's steps, each body cut to kBodyLimit characters, and posts them in batches
 * through the typed client. Add calls Flush once the queue reaches kBatch; the caller calls Flush
 * itself to send what is left.
 */
#include "agent/stepper.h"

#include <utility>

#include "agent/shorten.h"
#include "api/gen/core.h"
#include "client/service_error.h"

namespace tavro::agent {

Stepper::Stepper(Context ctx, const api::ClientWithResponses& client, std::string ws,
                 std::int64_t run, io::Writer& out)
    : ctx_(std::move(ctx)), client_(client), ws_(std::move(ws)), run_(run), out_(out) {}

void Stepper::Add(std::string_view kind, std::string_view name, std::string_view body) {
  pending_.push_back(api::AgentStepIn{.Body = std::string(Shorten(body, kBodyLimit)),
                                      .Kind = std::string(kind),
                                      .Name = std::string(name)});
  // With kBatch at 5, the fifth Add sends steps one to five and leaves the queue empty.
  if (pending_.size() >= kBatch) Flush();
}

void Stepper::Flush() {
  if (pending_.empty()) return;
  // std::exchange empties the queue before the call, so a batch that fails is not sent again.
  api::PmAgentRunStepsJSONRequestBody body{.Steps = std::exchange(pending_, {})};
  auto sent = client::Check(client_.PmAgentRunStepsWithResponse(ctx_, ws_, run_, body));
  if (!sent) {
    out_ << "steps: " << sent.error().Text() << '\n';
    out_.flush();
  }
}

}  // namespace tavro::agent
