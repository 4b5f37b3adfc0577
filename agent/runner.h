// The agent runner: claims the agent's waiting runs one at a time, has the
// local coding agent carry out each, and reports each run's end. Which
// agent's runs it gets follows from the key alone.
#pragma once

#include "agent/run_options.h"
#include "base/context.h"
#include "base/error.h"

namespace tavro::agent {

// The detail of the error with which a single round (Once) ends when its
// claim failed. The failure is already a line on Out; the error is there so
// that a script can tell a broken set-up from an empty queue.
struct ClaimFailed : ErrorDetail {};

// Claims, carries out and finishes runs until the context ends, or after
// the first claim with Once. After a run the next claim follows at once;
// only when none was carried out does it wait for the interval. The errors
// are a client that cannot be set up and, with Once, a failed claim
// (ClaimFailed); every other failure is a line on Out and the loop goes on.
Status Run(const Context& ctx, RunOptions opts);

}  // namespace tavro::agent
