// The environment every command of tavro is built from: its streams, whether
// standard input is a terminal, and the actions that reach outside the
// program. Only these seams: the commands themselves are built by their
// families (account/, item/, api/, agent, mcp) and composed in app.h, so a
// new command never changes what a test has to fake. Each action keeps its
// own copy, so a tree built from an Env with other streams or actions (the
// tests' way) changes every command at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/text_io.h"
#include "cmd/tavro/draft.h"

namespace tavro::cmd {

struct Env {
  io::Reader* in = nullptr;
  io::Writer* out = nullptr;
  // The parser's error stream and the few notices that belong there.
  io::Writer* err_out = nullptr;
  bool tty = false;
  // Standard output is a terminal: data that is shown as it came elsewhere
  // (the answers of `tavro api`) is neutralised on the way there.
  bool out_tty = false;
  // Opens an address in the browser, failing when the opener fails at once
  // (no display): the caller then shows the address, or the sign-in asks
  // for the code.
  std::function<Status(std::string_view address)> open;
  // Lets the user change `text` in their editor; the edited text.
  std::function<Result<Draft>(std::string_view text)> editor;
  // Runs git with `args`; its trimmed output.
  std::function<Result<std::string>(const std::vector<std::string>& args)> git;
};

}  // namespace tavro::cmd
