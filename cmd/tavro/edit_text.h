// The user's own editor as a way to write a text, and the text of a command
// taken from its arguments or from standard input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "cli/cli.h"
#include "cmd/tavro/draft.h"
#include "cmd/tavro/env.h"

namespace tavro::cmd {

// The editor to start, as words: $VISUAL, else $EDITOR, split at runs of
// white space without quoting rules, else vi when `terminal` says that
// standard input and output are both terminals; none (empty) otherwise,
// since vi on a pipe only writes escape sequences into it. A setting of
// blanks alone names no program and counts as unset. An editor the user
// named runs with or without a terminal: graphical editors and scripts
// need none.
std::vector<std::string> EditorCommand(bool terminal,
                                       const cli::EnvLookup& env = cli::ProcessEnv);

// What EditText fails with when it has no editor to start (see
// EditorCommand); found with Is. Each command then says its own way of
// giving the text without one.
const Error& ErrNoEditor();

// Lets the user change `text` in their editor and returns what they saved,
// unchanged, with the private temporary file that holds it: the file goes
// with the Draft unless the command keeps it. An editor that cannot start
// or fails changes nothing; the error names it, and a text that it wrote
// before it failed stays in its file, named below (a text left as it was
// or blank goes). Without an editor to start the error is ErrNoEditor.
Result<Draft> EditText(std::string_view text, bool terminal);

// Runs `editor` (words) on `text` as EditText does.
Result<Draft> EditTextWith(std::vector<std::string> editor, std::string_view text);

// `text` in a private temporary file named as the editor's are: for a text
// the user typed elsewhere (the guided form) that a command keeps when it
// fails (Draft::Keep). Fails when the file cannot be made or written; none
// is left then, and the command shows the text instead (NotKept).
Result<Draft> DraftFile(std::string_view text);

// The text of a command: its arguments joined with blanks, or standard
// input when the one argument is "-"; white space trimmed at both ends.
Result<std::string> ReadText(const Env& env, const std::vector<std::string>& args);

}  // namespace tavro::cmd
