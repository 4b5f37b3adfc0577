// One line of codex's JSON-lines output read into the run: agent messages
// and commands become steps, the last message is the answer, and the token
// counts of the turns add up. Codex reports no cost.
#pragma once

#include <string_view>

#include "agent/outcome.h"
#include "agent/stepper.h"

namespace tavro::agent {

// A line that is not a JSON object of the expected shape (a member of the
// wrong type included) is passed over whole.
void CodexEvent(std::string_view line, Stepper& steps, RunOutcome& outcome);

}  // namespace tavro::agent
