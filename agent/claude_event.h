// One line of claude's "stream-json" output read into the run: the
// assistant's texts and tool calls become steps, and the result event gives
// the answer, the cost and the token counts.
#pragma once

#include <string_view>

#include "agent/outcome.h"
#include "agent/stepper.h"

namespace tavro::agent {

// A line that is not a JSON object of the expected shape (a member of the
// wrong type included) is passed over whole: claude may print other things,
// and one odd line must not spoil the run.
void ClaudeEvent(std::string_view line, Stepper& steps, RunOutcome& outcome);

}  // namespace tavro::agent
