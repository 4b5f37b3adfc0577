// The user's own editor as a way to write a text, and the text of a command
// taken from its arguments or from standard input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.h"
#include "cmd/tavro/cli.h"

namespace tavro::cmd {

// The editor to start, as words: $VISUAL, else $EDITOR, else vi, split at
// runs of white space without quoting rules. A setting of blanks alone
// names no program and counts as unset.
std::vector<std::string> EditorCommand(const cli::EnvLookup& env = cli::ProcessEnv);

// Lets the user change `text` in their editor and returns what they saved,
// unchanged. The text lives in a private temporary file only while the
// editor runs; an editor that cannot start or fails changes nothing.
Result<std::string> EditText(std::string_view text);

// Runs `editor` (words) on `text` as EditText does.
Result<std::string> EditTextWith(std::vector<std::string> editor, std::string_view text);

}  // namespace tavro::cmd
