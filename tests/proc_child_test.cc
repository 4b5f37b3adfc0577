// Child processes with pipes: input fed and error output drained by their
// own threads, a process group that ends together, and start failures that
// leave nothing behind.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include "proc/child.h"
#include "tests/support/files.h"

namespace tavro::proc {
namespace {

std::string ReadAll(int fd) {
  std::string all;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
  return all;
}

std::unique_ptr<Child> Started(ChildSpec spec) {
  auto child = Child::Start(std::move(spec));
  EXPECT_TRUE(child) << child.error().Text();
  return child ? std::move(*child) : nullptr;
}

TEST(ProcChild, RunsInItsFolderWithItsInput) {
  const std::string dir = std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
  auto child = Started({.argv = {"sh", "-c", "pwd; cat; echo oops >&2; exit 4"},
                        .dir = dir,
                        .input = "hello\n",
                        .error_bytes = 100});
  ASSERT_TRUE(child);
  EXPECT_EQ(ReadAll(child->Output()), dir + "\nhello\n");
  auto st = child->Wait();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "exit status 4");
  EXPECT_EQ(child->ErrorText(), "oops\n");
  EXPECT_FALSE(child->Killed());
}

// A descriptor of ours that is not close-on-exec, as libcurl opens them,
// stays ours: the child has its three streams alone.
TEST(ProcChild, TheChildHasItsStandardStreamsAlone) {
  int leaky[2];
  ASSERT_EQ(::pipe(leaky), 0);
  auto child = Started({.argv = {"sh", "-c", "/bin/sh -c '/bin/ls /proc/$$/fd; :'"}});
  ASSERT_TRUE(child);
  EXPECT_EQ(ReadAll(child->Output()), "0\n1\n2\n");
  EXPECT_TRUE(child->Wait());
  ::close(leaky[0]);
  ::close(leaky[1]);
}

// Makes close_range fail with ENOSYS in the calling thread and what it
// starts from now on, as an old kernel or a strict sandbox does; false
// where no such filter can be set.
bool RefuseCloseRange() {
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without close_range, the child's descriptors are found by listing them:
// even one above the descriptor limit, which counting up to the limit
// would miss, is not inherited.
TEST(ProcChild, WithoutCloseRangeEveryDescriptorIsFound) {
  int leaky[2];
  ASSERT_EQ(::pipe(leaky), 0);
  const int high = 1000;
  ASSERT_EQ(::dup2(leaky[0], high), high);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const rlimit low{64, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  bool filtered = false;
  std::string listed;
  // The filter holds for this thread alone, and the child it starts.
  std::thread([&] {
    filtered = RefuseCloseRange();
    if (!filtered) return;
    auto child = Started({.argv = {"sh", "-c", "/bin/sh -c '/bin/ls /proc/$$/fd; :'"}});
    if (!child) return;
    listed = ReadAll(child->Output());
    EXPECT_TRUE(child->Wait());
  }).join();
  ::setrlimit(RLIMIT_NOFILE, &before);
  ::close(high);
  ::close(leaky[0]);
  ::close(leaky[1]);
  if (!filtered) GTEST_SKIP() << "no seccomp filter can be set here";
  EXPECT_EQ(listed, "0\n1\n2\n");
}

TEST(ProcChild, StartFailuresSayWhy) {
  const std::string dir = ::testing::TempDir() + "/proc-child-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  testing::WriteFile(dir + "/not-runnable", "#!/bin/sh\n");
  struct Case {
    ChildSpec spec;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{.argv = {"no-such-program-here"}}, "exec: \"no-such-program-here\": executable file not found in $PATH"},
      {{.argv = {dir + "/missing"}}, "exec: \"" + dir + "/missing\": No such file or directory"},
      {{.argv = {dir + "/not-runnable"}}, "exec: \"" + dir + "/not-runnable\": Permission denied"},
      {{.argv = {"true"}, .dir = dir + "/gone"}, "chdir " + dir + "/gone: No such file or directory"},
  };
  for (const Case& c : cases) {
    auto child = Child::Start(c.spec);
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().Text(), c.error);
  }
  // Each failed start was waited for.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  std::filesystem::remove_all(dir);
}

TEST(ProcChild, AChildThatReadsNoInputAndFloodsItsErrorsStallsNothing) {
  auto child = Started({.argv = {"sh", "-c", "head -c 30000000 /dev/zero | tr '\\0' e >&2; echo done"},
                        .input = std::string(10 << 20, 'i'),
                        .error_bytes = 100});
  ASSERT_TRUE(child);
  EXPECT_EQ(ReadAll(child->Output()), "done\n");
  EXPECT_TRUE(child->Wait());
  EXPECT_EQ(child->ErrorText(), std::string(100, 'e'));
}

// This process adopts what the killed child started, so its end can be
// awaited.
TEST(ProcChild, KillEndsTheChildAndWhatItStarted) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  auto child = Started({.argv = {"sh", "-c", "sleep 30 & echo $!; wait"}, .input = std::string(1 << 20, 'i')});
  ASSERT_TRUE(child);
  std::string line;
  char c;
  while (::read(child->Output(), &c, 1) == 1 && c != '\n') line += c;
  const pid_t grandchild = std::stoi(line);
  EXPECT_TRUE(child->Kill());
  auto st = child->Wait();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "signal: Killed");
  EXPECT_TRUE(child->Killed());
  EXPECT_FALSE(child->Kill());
  int status = 0;
  ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// What the child left running holds its output and error streams open (a
// hang, here, is the failure): Wait takes what is there and waits for no
// more.
TEST(ProcChild, WaitDoesNotWaitForWhatTheChildLeftRunning) {
  auto child = Started({.argv = {"sh", "-c", "sleep 600 & echo early >&2"}, .error_bytes = 100});
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->Wait());
  EXPECT_EQ(child->ErrorText(), "early\n");
  ::kill(-child->Pid(), SIGKILL);
}

TEST(ProcChild, ADroppedChildIsKilledAndWaitedFor) {
  pid_t pid;
  {
    auto child = Started({.argv = {"sleep", "30"}});
    ASSERT_TRUE(child);
    pid = child->Pid();
  }
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(::kill(pid, 0), -1);
}

}  // namespace
}  // namespace tavro::proc
