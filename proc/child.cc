#include "proc/child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "proc/process.h"

extern char** environ;

namespace tavro::proc {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Error SystemError(std::string_view what, int code) {
  return Error(std::string(what) + ": " + std::strerror(code));
}

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    CloseFd(read);
    CloseFd(write);
  }
};

// Both ends above the standard streams, so that the child's dup2 onto 0, 1
// and 2 can never overwrite an end that it still has to move.
Status MakePipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(SystemError("pipe", errno));
  for (int& fd : fds) {
    if (fd > 2) continue;
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int code = errno;
    ::close(fd);
    fd = high;
    if (high < 0) {
      CloseFd(fds[0]);
      CloseFd(fds[1]);
      return Fail(SystemError("pipe", code));
    }
  }
  p.read = fds[0];
  p.write = fds[1];
  return {};
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// What the child writes on the report pipe when it cannot become the
// program; an exec that succeeds closes the pipe with nothing written.
struct StartFailure {
  enum Stage : int { kSetup, kChdir, kExec } stage;
  int code;
};

[[noreturn]] void ReportAndExit(int report, StartFailure::Stage stage) {
  const StartFailure failure{stage, errno};
  [[maybe_unused]] auto n = ::write(report, &failure, sizeof failure);
  ::_exit(127);
}

// The number that `name`, a name of /proc/self/fd, stands for; -1 for
// another name.
int DescriptorNamed(const char* name) {
  int fd = 0;
  if (*name == '\0') return -1;
  for (; *name != '\0'; ++name) {
    if (*name < '0' || *name > '9' || fd > 100'000'000) return -1;
    fd = fd * 10 + (*name - '0');
  }
  return fd;
}

// Marks the descriptors above the streams that /proc/self/fd lists, as
// many calls as the child holds descriptors; false when the folder cannot
// be read. The folder is opened here, in the child, since one opened
// before the fork would list the parent's descriptors, which its other
// threads go on opening and closing. Async-signal-safe calls only.
bool MarkListedCloseOnExec() {
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(dirent64) char entries[4096];
  bool read_all = false;
  while (true) {
    const ssize_t n = ::getdents64(dir, entries, sizeof entries);
    if (n <= 0) {
      read_all = n == 0;
      break;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      const int fd = DescriptorNamed(entry->d_name);
      if (fd > 2 && fd != dir) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      at += entry->d_reclen;
    }
  }
  ::close(dir);
  return read_all;
}

// Leaves the program only its standard streams. The libraries of this
// program open descriptors that are not close-on-exec (libcurl's
// connections and its wake-up socket pair), and whatever the child holds
// it may keep long after we have ended. Marked rather than closed, so that
// the report pipe still works until the exec.
void CloseAboveStreamsOnExec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  // A kernel before 5.11, or a sandbox that refuses the call.
  if (MarkListedCloseOnExec()) return;
  // Without /proc, every number the limit allows: up to 2^20 calls.
  rlimit limit{};
  const rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? limit.rlim_cur
                         : rlim_t{1} << 20;
  for (rlim_t fd = 3; fd < end; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// Runs in the child between fork and exec, so only async-signal-safe calls.
[[noreturn]] void BecomeProgram(const char* path, char* const* argv, char* const* envp,
                                const char* dir, const int (&streams)[3], int report,
                                pid_t parent) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before the line above took effect.
  if (::getppid() != parent) ::_exit(127);
  for (int fd = 0; fd < 3; ++fd)
    if (::dup2(streams[fd], fd) < 0) ReportAndExit(report, StartFailure::kSetup);
  CloseAboveStreamsOnExec();
  // Handlers of the program would run here until the exec, and the SIGPIPE
  // that the program ignores for its sockets is one that the child's own
  // tools rely on; the child starts with default actions and no signal
  // blocked, as from a shell.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if (sig == SIGPIPE || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN))
      ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dir[0] != '\0' && ::chdir(dir) != 0) ReportAndExit(report, StartFailure::kChdir);
  ::execve(path, argv, envp);
  ReportAndExit(report, StartFailure::kExec);
}

// Writes `text` to `fd` and closes it; gives up when the child closes its
// end or the stop pipe closes. A child that never reads its input only
// keeps this thread waiting.
void Feed(int fd, std::string text, int stop) {
  // A write to a child that is gone must fail, not end the program.
  sigset_t pipe_signal;
  ::sigemptyset(&pipe_signal);
  ::sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  std::string_view rest = text;
  while (!rest.empty()) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stop, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) break;
    const ssize_t n = ::write(fd, rest.data(), std::min<std::size_t>(rest.size(), 1 << 16));
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      break;
    }
  }
  ::close(fd);
}

// Reads `fd` to its end, keeping the first `limit` bytes in `kept`. Once the
// stop pipe closes (the child has ended), it takes what is left in the pipe
// but waits for nothing more: a process that the child started may still
// hold the pipe open.
void Drain(int fd, int stop, std::size_t limit, std::string& kept) {
  char buf[1 << 14];
  bool stopping = false;
  while (true) {
    if (!stopping) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      stopping = fds[1].revents != 0;
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      const std::size_t room = limit - std::min(limit, kept.size());
      kept.append(buf, std::min(room, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && (errno != EAGAIN || stopping))) {
      break;
    }
  }
  ::close(fd);
}

}  // namespace

Result<std::unique_ptr<Child>> Child::Start(ChildSpec spec) {
  if (spec.argv.empty()) return Fail(SpawnError("", ENOENT));
  auto path = LookPath(spec.argv[0]);
  if (!path) return Fail(path.error());
  Pipe in, out, err, report;
  for (Pipe* p : {&in, &out, &err, &report})
    if (auto st = MakePipe(*p); !st) return Fail(st.error());

  std::unique_ptr<Child> child(new Child());
  if (::pipe2(child->stop_, O_CLOEXEC) != 0) return Fail(SystemError("pipe", errno));
  const std::vector<char*> argv = ArgVector(spec.argv);
  const int streams[3] = {in.read, out.write, err.write};
  const pid_t parent = ::getpid();

  // No handler of the program may run in the child before it has reset
  // them all.
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::fork();
  if (pid == 0) BecomeProgram(path->c_str(), argv.data(), environ, spec.dir.c_str(), streams, report.write, parent);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return Fail(SystemError("fork", fork_error));
  child->pid_ = pid;

  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  CloseFd(report.write);
  StartFailure failure{};
  ssize_t got;
  while ((got = ::read(report.read, &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    (void)WaitForChild(pid);
    child->pid_ = -1;
    switch (failure.stage) {
      case StartFailure::kChdir:
        return Fail(SystemError("chdir " + spec.dir, failure.code));
      case StartFailure::kExec:
        return Fail(SpawnError(spec.argv[0], failure.code));
      case StartFailure::kSetup:
        return Fail(SystemError("start " + spec.argv[0], failure.code));
    }
  }

  child->out_fd_ = std::exchange(out.read, -1);
  // Not yet waited for, so the id is still the child's. The call itself:
  // the C library's declaration of it is not usable from C++ here.
  child->ended_fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  SetNonBlocking(in.write);
  SetNonBlocking(err.read);
  child->feeder_ = std::thread(Feed, std::exchange(in.write, -1), std::move(spec.input), child->stop_[0]);
  child->drainer_ = std::thread(Drain, std::exchange(err.read, -1), child->stop_[0], spec.error_bytes,
                                std::ref(child->error_text_));
  return child;
}

Child::~Child() {
  if (pid_ > 0 && !waited_) {
    Kill();
    (void)Wait();
  }
  CloseFd(out_fd_);
  CloseFd(ended_fd_);
  CloseFd(stop_[0]);
  CloseFd(stop_[1]);
}

bool Child::Kill() {
  std::lock_guard lock(mu_);
  if (reaped_ || pid_ <= 0) return false;
  // The group, so that what the child started ends with it.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
  killed_ = true;
  return true;
}

bool Child::Killed() const {
  std::lock_guard lock(mu_);
  return killed_;
}

Status Child::Wait() {
  if (waited_) return status_;
  // The end is awaited without reaping, so that a Kill on another thread
  // can never signal a process id that has been given to another process.
  siginfo_t info{};
  while (::waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(mu_);
    reaped_ = true;
  }
  status_ = WaitForChild(pid_);
  CloseFd(stop_[1]);
  if (feeder_.joinable()) feeder_.join();
  if (drainer_.joinable()) drainer_.join();
  waited_ = true;
  return status_;
}

}  // namespace tavro::proc
