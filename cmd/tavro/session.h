// The two ways a command obtains its work session, with --server and --ws
// (or TAVRO_SERVER and TAVRO_WS) applied.
#pragma once

#include <memory>

#include "base/error.h"
#include "cli/cli.h"
#include "work/session.h"

namespace tavro::cmd {

using SessionPtr = std::unique_ptr<work::Session>;

// Loaded, not connected: for the commands that start without a workspace.
Result<SessionPtr> LoadSession(const cli::Invocation& inv);
// Loaded and connected to the current (or --ws) workspace.
Result<SessionPtr> ConnectedSession(const cli::Invocation& inv);

}  // namespace tavro::cmd
