/*
 * Runs a program under forkpty, so its standard streams are a new pseudo-terminal while the test
 * holds the master side: Type writes keys to it, Screen gathers what the program wrote into seen_,
 * and HangUp closes it. Wait reaps the child, and the destructor kills and reaps one not yet
 * waited for.
 */
#include "tests/support/terminal_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace tavro::testing {

TerminalRun::TerminalRun(const std::string& program, std::vector<std::string> args,
                         const std::map<std::string, std::string>& env) {
  // argv and envp are built before the fork, so the child only has to exec.
  args.insert(args.begin(), program);
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ == 0) {
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  EXPECT_GT(pid_, 0);
}

TerminalRun::~TerminalRun() {
  if (pid_ > 0 && !waited_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (master_ >= 0) ::close(master_);
}

void TerminalRun::HangUp() {
  ::close(master_);
  master_ = -1;
}

void TerminalRun::Type(std::string_view keys) {
  EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

std::string TerminalRun::Screen(bool to_end) {
  // After HangUp, only what was already gathered is returned.
  if (master_ < 0) return seen_;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    pollfd p{master_, POLLIN, 0};
    // With to_end, empty 100 ms polls repeat until a read fails, for at most 60 seconds; otherwise
    // the first empty poll stops.
    if (::poll(&p, 1, to_end ? 100 : 0) <= 0) {
      if (to_end) continue;
      break;
    }
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;  // EIO: the terminal's last holder closed it
    seen_.append(buf, static_cast<std::size_t>(n));
  }
  return seen_;
}

int TerminalRun::Wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  waited_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tavro::testing
