#include "login/browser.h"

#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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

// The opener's wait status once the thread that reaps it has it.
struct OpenerEnd {
  std::mutex m;
  std::condition_variable ended;
  std::optional<int> status;
};

// Waits for the child in the background, so that it leaves no zombie
// however long the opener runs (some stay until the browser exits).
void Reap(pid_t pid, const std::shared_ptr<OpenerEnd>& end) {
  auto wait = [pid, end] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(end->m);
    end->status = status;
    end->ended.notify_all();
  };
  try {
    std::thread(wait).detach();
  } catch (const std::system_error&) {
    // Without a thread, reap it now if it has already finished.
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) end->status = status;
  }
}

// An opener that failed within `grace`, or nothing.
std::optional<std::string> FailedWithin(OpenerEnd& end, std::chrono::milliseconds grace) {
  std::unique_lock lock(end.m);
  if (!end.ended.wait_for(lock, grace, [&] { return end.status.has_value(); })) return std::nullopt;
  const int status = *end.status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

Status OpenBrowser(std::string_view address) {
  return OpenBrowserWith("xdg-open", address, kOpenerGrace);
}

Status OpenBrowserWith(const char* program, std::string_view address,
                       std::chrono::milliseconds grace) {
  if (auto ok = CheckWebAddress(address); !ok) return ok;
  std::string arg(address);
  char* argv[] = {const_cast<char*>(program), arg.data(), nullptr};

  // The opener's chatter must not land in the middle of the sign-in's lines.
  pid_t pid;
  const int rc = proc::Spawn(pid, program, argv, proc::Streams::kNull);
  if (rc != 0) return Fail(std::string("cannot start ") + program + ": " + std::strerror(rc));
  auto end = std::make_shared<OpenerEnd>();
  Reap(pid, end);
  if (grace <= std::chrono::milliseconds::zero()) return {};
  if (auto failed = FailedWithin(*end, grace))
    return Fail(std::string(program) + " opened no browser: " + *failed);
  return {};
}

}  // namespace tavro::login
