// The command-line program: builds the command tree on the process's
// streams and runs it with the arguments.
#include <unistd.h>

#include <string>
#include <vector>

#include "api/text_io.h"
#include "cmd/tavro/branch.h"
#include "cmd/tavro/edit_text.h"
#include "cmd/tavro/env.h"
#include "i18n/i18n.h"
#include "login/browser.h"

int main(int argc, char** argv) {
  // Standard output is buffered, flushed at exit and by the commands before
  // anything that may block; the error stream is unbuffered and, tied to the
  // output, flushes it first, so the two keep their order.
  tavro::io::FdWriter out(STDOUT_FILENO);
  tavro::io::FdWriter err(STDERR_FILENO, /*unbuffered=*/true);
  err.Tie(&out);
  tavro::io::FdReader in(STDIN_FILENO);

  tavro::cmd::Env env{
      .in = &in,
      .out = &out,
      .err_out = &err,
      .tty = isatty(STDIN_FILENO) == 1,
      .git = tavro::cmd::RunGit,
  };
  env.open = [out = env.out](std::string_view address) -> tavro::Status {
    out->flush();
    return tavro::login::OpenBrowser(address);
  };
  env.editor = [out = env.out](std::string_view text) {
    out->flush();
    return tavro::cmd::EditText(text);
  };
  const tavro::cli::Command root = env.App();

  std::vector<std::string> args(argv, argv + argc);
  const tavro::cli::Streams streams{*env.in, *env.out, *env.err_out};
  auto status = tavro::cli::Run(tavro::Context::Background(), root, std::move(args), streams);
  if (!status) {
    err << tavro::i18n::T("error") << ' ' << status.error().Text() << '\n';
    out.flush();
    return 1;
  }
  out.flush();
  return *status;
}
