// The agent runner: claims the agent's waiting runs one at a time, has the
// local coding agent carry out each, and reports each run's end. Which
// agent's runs it gets follows from the key alone.
#pragma once

#include "agent/run_options.h"
#include "base/context.h"
#include "base/error.h"

namespace tavro::agent {

// Claims, carries out and finishes runs until the context ends, or after
// the first claim with Once. After a run the next claim follows at once;
// only when none was carried out does it wait for the interval. The only
// error is a client that cannot be set up; every other failure is a line
// on Out and the loop goes on.
Status Run(const Context& ctx, RunOptions opts);

}  // namespace tavro::agent
