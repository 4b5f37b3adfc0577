// Work done in child processes: by several at once, for tests of what the
// programs share between processes (the files of the local state and their
// locks), or by one held to a bound, for tests of reads that could block for
// ever or take all the memory there is.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/support/eventually.h"

namespace tavro::testing {

// Runs `work(i)` for each i below `count`, each in a child process of its
// own, all at once, and waits for them all; a child whose work returns false
// or that does not end normally fails the test.
inline void InChildProcesses(int count, const std::function<bool(int)>& work) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(work(i) ? 0 : 1);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
  }
}

// Runs `work` in a child process whose address space may grow by `memory`
// bytes at most, and waits for it as long as the tests wait for any event:
// a child still running then is killed. True when the child ended by itself
// and `work` returned true. What `work` checks with EXPECT is reported from
// the child; the test's own record does not see it, so `work` returns
// !HasFailure().
inline bool InBoundedChild(const std::function<bool()>& work,
                           std::size_t memory = std::size_t{256} << 20) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::size_t pages = 0;  // the first field of statm: the address space now
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t size = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + memory;
    const rlimit bound{size, size};
    if (pages == 0 || setrlimit(RLIMIT_AS, &bound) != 0) _exit(2);
    // Nothing may leave the child but its exit: an exception caught further
    // up would run the rest of the test a second time, in the child.
    bool done = false;
    try {
      done = work();
    } catch (const std::exception& e) {
      std::printf("the child's work threw: %s\n", e.what());
    }
    std::fflush(stdout);
    _exit(done ? 0 : 1);
  }
  int status = 0;
  if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the child was still running; it was killed";
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tavro::testing
