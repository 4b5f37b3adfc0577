// The command-line program: builds the command tree on the process's
// streams and runs it with the arguments.
#include <unistd.h>

#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "base/end_by_signal.h"
#include "base/put_off_signals.h"
#include "base/safe_text.h"
#include "base/standard_streams.h"
#include "base/text_io.h"
#include "cmd/tavro/app.h"
#include "cmd/tavro/edit_text.h"
#include "cmd/tavro/item/branch.h"
#include "cmd/tavro/output.h"
#include "i18n/i18n.h"
#include "login/browser.h"
#include "proc/foreground.h"

int main(int argc, char** argv) {
  // A write to a reader that has gone fails, in every command alike, rather
  // than ending the program where it stands: a command may be between two
  // steps of a change (the configuration's new content written beside the
  // file, not yet renamed), which the failed write lets it undo. libcurl's
  // sockets need the same once it is loaded. The programs started from here
  // get SIGPIPE back at its default.
  std::signal(SIGPIPE, SIG_IGN);
  // Before anything can open a file in the place of a closed one.
  const tavro::Status standard = tavro::io::OpenMissingStandardStreams();
  // Standard output is buffered, flushed at exit and by the commands before
  // anything that may block; the error stream is unbuffered and, tied to the
  // output, flushes it first, so the two keep their order. Both neutralise
  // what they pass on: no text from the service reaches the terminal as
  // escape sequences, whichever command wrote it.
  tavro::io::FdWriter out_fd(STDOUT_FILENO);
  tavro::io::FdWriter err_fd(STDERR_FILENO, /*unbuffered=*/true);
  tavro::SafeWriter out(out_fd);
  tavro::SafeWriter err(err_fd);
  err.Tie(&out);
  tavro::io::FdReader in(STDIN_FILENO);
  if (!standard) {
    err << tavro::i18n::T("error") << ' ' << standard.error().Text() << '\n';
    return 1;
  }

  tavro::cmd::Env env{
      .in = &in,
      .out = &out,
      .err_out = &err,
      .tty = isatty(STDIN_FILENO) == 1,
      .out_tty = isatty(STDOUT_FILENO) == 1,
      .git = tavro::cmd::RunGit,
  };
  // The editor that tavro falls back on takes the terminal through both.
  const bool terminal = env.tty && env.out_tty;
  env.open = [out = env.out](std::string_view address) -> tavro::Status {
    out->flush();
    return tavro::login::OpenBrowser(address);
  };
  env.editor = [out = env.out, terminal](std::string_view text) {
    out->flush();
    return tavro::cmd::EditText(text, terminal);
  };

  std::vector<std::string> args(argv, argv + argc);
  const tavro::cli::Streams streams{*env.in, *env.out, *env.err_out};
  tavro::Result<int> status = 0;
  // Memory that cannot be had is a failure of the command like any other.
  try {
    const tavro::cli::Command root = tavro::cmd::App(env);
    status = tavro::cli::Run(tavro::Context::Background(), root, std::move(args), streams);
  } catch (const std::bad_alloc&) {
    status = tavro::Fail("out of memory");
  }
  // Output that could not be written is a failure too, whichever path wrote
  // it and to which stream: a script must not take an empty file for the
  // command's result. A status the command already chose (an interrupt's 130
  // after the terminal hung up) says more than the write that failed with it.
  if (status && *status == 0) {
    auto written = tavro::cmd::Written(out);
    if (written) written = tavro::cmd::Written(err);
    if (!written) status = tavro::Fail(written.error());
  }
  if (!status) {
    // A reader that has gone (`tavro show X | head -3`) ends the program as
    // it ends ls: quietly, by SIGPIPE, once the command has ended on the
    // write that failed.
    if (out_fd.ReaderGone()) tavro::EndAsSignalDoes(SIGPIPE);
    // A Ctrl-C that ended the editor ends the program as it would have
    // without one, now that the editor's file is gone.
    if (const auto* interrupted = status.error().As<tavro::proc::Interrupted>()) {
      out.flush();
      tavro::EndAsSignalDoes(interrupted->signal);
    }
    err << tavro::i18n::T("error") << ' ' << status.error().Text() << '\n';
    out.flush();
    // A signal that a sign-in put off ends the program now that it has said
    // what came of the sign-in.
    tavro::EndIfSignalPutOff();
    return 1;
  }
  out.flush();
  tavro::EndIfSignalPutOff();
  return *status;
}
