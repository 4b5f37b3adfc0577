// The steps of one run on their way to the service: gathered as the coding
// agent's events arrive and sent five at a time, so that the run can be
// followed while it goes without a call per step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/gen/client.h"
#include "api/gen/records.h"
#include "base/context.h"
#include "base/text_io.h"

namespace tavro::agent {

class Stepper {
 public:
  // Pending steps are sent once there are this many.
  static constexpr std::size_t kBatch = 5;
  // A step's body is cut to this many characters.
  static constexpr std::size_t kBodyLimit = 4000;

  // Sends the steps of run `run` in workspace `ws` under `ctx`; a failed
  // batch is reported on `out`.
  Stepper(Context ctx, const api::ClientWithResponses& client, std::string ws, std::int64_t run,
          io::Writer& out);

  // Queues one step ("message", "tool", ...), and sends the batch once it
  // is full.
  void Add(std::string_view kind, std::string_view name, std::string_view body);
  // Sends every pending step in one call. A failed call prints "steps: "
  // and its error, and the batch is dropped: the steps are a report of
  // progress, and the run goes on without them.
  void Flush();

  // The steps not yet sent, in the order added.
  const std::vector<api::AgentStepIn>& Pending() const { return pending_; }

 private:
  Context ctx_;
  const api::ClientWithResponses& client_;
  std::string ws_;
  std::int64_t run_;
  io::Writer& out_;
  std::vector<api::AgentStepIn> pending_;
};

}  // namespace tavro::agent
