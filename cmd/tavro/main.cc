// The command-line program: builds the command tree on the process's
// streams and runs it with the arguments.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cmd/tavro/branch.h"
#include "cmd/tavro/edit_text.h"
#include "cmd/tavro/env.h"
#include "i18n/i18n.h"
#include "login/browser.h"

int main(int argc, char** argv) {
  // The streams write through the C library's: standard output is buffered
  // there, flushed at exit and by the commands before anything that may
  // block; the error stream is unbuffered and, tied to the output, flushes it
  // first, so the two keep their order. Unsynchronised streams would each
  // allocate a buffer of their own at start, wide ones included.

  tavro::cmd::Env env{
      .in = &std::cin,
      .out = &std::cout,
      .err_out = &std::cerr,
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
    std::cerr << tavro::i18n::T("error") << ' ' << status.error().Text() << '\n';
    std::cout.flush();
    return 1;
  }
  std::cout.flush();
  return *status;
}
