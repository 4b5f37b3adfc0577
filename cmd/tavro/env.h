// The environment every command of tavro is built from: its streams, whether
// standard input is a terminal, and the actions that reach outside the
// program. Each action keeps its own copy, so a tree built from an Env with
// other streams or actions (the tests' way) changes every command at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.h"
#include "api/text_io.h"
#include "cmd/tavro/cli.h"
#include "cmd/tavro/draft.h"

namespace tavro::cmd {

struct Env {
  io::Reader* in = nullptr;
  io::Writer* out = nullptr;
  // The parser's error stream and the few notices that belong there.
  io::Writer* err_out = nullptr;
  bool tty = false;
  // Opens an address in the browser.
  std::function<Status(std::string_view address)> open;
  // Lets the user change `text` in their editor; the edited text.
  std::function<Result<Draft>(std::string_view text)> editor;
  // Runs git with `args`; its trimmed output.
  std::function<Result<std::string>(const std::vector<std::string>& args)> git;

  // The root command. Fixes the interface language first, from the saved
  // configuration when it can be read, so that every text of the tree is
  // in that language.
  cli::Command App() const;
  cli::Command ItemCmd() const;

  cli::Command LoginCmd() const;
  cli::Command LogoutCmd() const;
  cli::Command WhoamiCmd() const;
  cli::Command WsCmd() const;
  cli::Command ProjectCmd() const;
  cli::Command NewCmd() const;
  cli::Command AddCmd() const;
  cli::Command LsCmd() const;
  cli::Command ShowCmd() const;
  cli::Command OpenCmd() const;
  cli::Command EditCmd() const;
  cli::Command MvCmd() const;
  cli::Command AssignCmd() const;
  cli::Command CommentCmd() const;
  cli::Command LinkCmd() const;
  cli::Command AgentCmd() const;
  cli::Command ApiCmd() const;
  cli::Command McpCmd() const;
  cli::Command BranchCmd() const;
  cli::Command CheckCmd() const;
  cli::Command TemplatesCmd() const;
  cli::Command VersionCmd() const;

  // The text of a command: its arguments joined with blanks, or standard
  // input when the one argument is "-"; white space trimmed at both ends.
  Result<std::string> Text(const std::vector<std::string>& args) const;

  // The completion handler of the commands that complete names of the
  // workspace (new, ls, mv, assign, project use).
  void Complete(const Context& ctx, cli::Invocation& inv) const;
};

// The short source revision the program was built from.
std::string_view Revision();

}  // namespace tavro::cmd
