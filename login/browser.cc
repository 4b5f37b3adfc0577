#include "login/browser.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "http/url.h"
#include "proc/spawn.h"

namespace tavro::login {

namespace {

Status CheckWebAddress(std::string_view address) {
  auto u = url::Parse(address);
  if (!u || (u->scheme != "http" && u->scheme != "https") || u->Hostname().empty())
    return Fail("refusing to open " + std::string(address) + ": not an http or https address");
  return {};
}

// Waits for the child in the background, so that it leaves no zombie
// however long the opener runs (some stay until the browser exits).
void Reap(pid_t pid) {
  auto wait = [pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  };
  try {
    std::thread(wait).detach();
  } catch (const std::system_error&) {
    // Without a thread, reap it now if it has already finished.
    int status;
    waitpid(pid, &status, WNOHANG);
  }
}

}  // namespace

Status OpenBrowser(std::string_view address) { return OpenBrowserWith("xdg-open", address); }

Status OpenBrowserWith(const char* program, std::string_view address) {
  if (auto ok = CheckWebAddress(address); !ok) return ok;
  std::string arg(address);
  char* argv[] = {const_cast<char*>(program), arg.data(), nullptr};

  // The opener's chatter must not land in the middle of the sign-in's lines.
  pid_t pid;
  const int rc = proc::Spawn(pid, program, argv, proc::Streams::kNull);
  if (rc != 0) return Fail(std::string("cannot start ") + program + ": " + std::strerror(rc));
  Reap(pid);
  return {};
}

}  // namespace tavro::login
