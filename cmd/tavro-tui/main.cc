// The full-screen program: reads its flags, loads and connects the work
// session, signs the user in on the plain terminal when needed, then runs
// the screen model until the user quits. Any failure becomes one line on
// the error stream and exit status 1.
//
// What it prints outside its screen (the sign-in's lines and prompt, with
// the service's names and the web application's address, and the final
// error, which may quote the service) goes through the same neutralising
// writer as everything tavro prints: no text of the service reaches the
// terminal as a control.
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/model.h"
#include "app/service.h"
#include "base/civil_time.h"
#include "base/context.h"
#include "base/put_off_signals.h"
#include "base/safe_text.h"
#include "base/standard_streams.h"
#include "base/text_io.h"
#include "cmd/tavro-tui/flags.h"
#include "i18n/i18n.h"
#include "login/browser.h"
#include "term/program.h"
#include "work/session.h"

namespace {

using tavro::i18n::T;

std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

tavro::Status OpenAddress(const std::string& address) { return tavro::login::OpenBrowser(address); }

// The screen runs for hours with a few short threads beside it, one per
// background task, and the allocator's defaults suit the opposite. Each task
// that allocates while another runs would get an arena of its own, whose
// freed memory the arena keeps after the thread has ended; the tasks are few
// and wait on the network, so they share one. And blocks of 128 KiB or more
// (a parser's buffers, a list of 200 items) are mapped apart and given back
// when freed, as at start; by default the allocator raises that bound to the
// largest such block freed so far, after which these blocks stay in the heap.
void TuneAllocatorForTheScreen() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

// The allocator gives back only the free memory at the top of its heap; what
// a load or a closed board freed in the middle stays resident. Once the
// screen has settled after such a burst, the free pages are given back.
void GiveBackFreedMemory() { malloc_trim(0); }

// Everything after the command line; the session is kept to the end of the
// process, since tasks of the loop may still be using it when the loop ends.
tavro::Status Start(const tavro::tui::Flags& flags, tavro::io::Writer& out, tavro::io::Writer& err,
                    tavro::io::Reader& in) {
  TuneAllocatorForTheScreen();
  const tavro::Context ctx = tavro::Context::Background();
  auto loaded = tavro::work::Session::Load(flags.server, flags.ws);
  if (!loaded) return tavro::Fail(loaded.error());
  static std::unique_ptr<tavro::work::Session> session;
  session = std::move(*loaded);

  if (auto connected = session->Connect(); !connected) {
    if (!connected.error().Is(tavro::work::ErrNotSignedIn())) return connected;
    tavro::work::LoginOptions opts{
        .Workspace = flags.ws,
        .NoBrowser = flags.no_browser,
        .Out = &out,
        .In = &in,
        .Open =
            [&out](const std::string& address) {
              out.flush();
              return OpenAddress(address);
            },
    };
    auto signed_in = session->SignIn(ctx, std::move(opts));
    if (!signed_in) return tavro::Fail(signed_in.error());
    const tavro::api::CLIToken& token = signed_in->token;
    if (signed_in->in_file) err << T("login.fileFallback", session->store->File()) << '\n';
    if (signed_in->earlier_valid) err << tavro::SafeLine(signed_in->earlier_valid->Note()) << '\n';
    out << tavro::SafeLine(T("login.done", token.Workspace.Name, token.User.Name,
                             tavro::FormatDate(token.Key.ExpiresAt.DatePart())))
        << '\n';
  }
  out.flush();
  // A signal that the sign-in put off asked to stop, not to open the screen.
  tavro::EndIfSignalPutOff();

  tavro::app::Model model(ctx, tavro::app::SessionService(*session), OpenAddress);
  return tavro::term::Run(model, tavro::term::RunOptions{.on_settled = GiveBackFreedMemory});
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can open a file in the place of a closed one.
  const tavro::Status standard = tavro::io::OpenMissingStandardStreams();
  tavro::io::FdWriter out_fd(STDOUT_FILENO);
  tavro::io::FdWriter err_fd(STDERR_FILENO, /*unbuffered=*/true);
  tavro::SafeWriter out(out_fd);
  tavro::SafeWriter err(err_fd);
  err.Tie(&out);
  if (!standard) {
    err << T("error") << ' ' << standard.error().Text() << '\n';
    return 1;
  }

  const tavro::tui::Flags defaults{.server = EnvOr("TAVRO_SERVER"), .ws = EnvOr("TAVRO_WS")};
  const tavro::tui::Parsed parsed =
      tavro::tui::ParseFlags(std::vector<std::string>(argv + 1, argv + argc), defaults);
  switch (parsed.outcome) {
    case tavro::tui::Parsed::kHelp:
      err << tavro::tui::Usage(defaults);
      return 0;
    case tavro::tui::Parsed::kBad:
      err << parsed.complaint << '\n' << tavro::tui::Usage(defaults);
      return 2;
    case tavro::tui::Parsed::kRun:
      break;
  }
  if (parsed.flags.version) {
    out << "tavro-tui " << TAVRO_REVISION << '\n';
    out.flush();
    return 0;
  }

  tavro::io::FdReader in(STDIN_FILENO);
  const tavro::Status run = Start(parsed.flags, out, err, in);
  int code = 0;
  if (!run) {
    err << T("error") << ' ' << run.error().Text() << '\n';
    code = 1;
  }
  out.flush();
  err.flush();
  tavro::EndIfSignalPutOff();
  // Tasks of the loop may still be waiting on the service; the process ends
  // without running destructors under them.
  std::_Exit(code);
}
