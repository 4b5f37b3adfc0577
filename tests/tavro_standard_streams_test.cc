// Both programs started with one of their standard streams closed, as a
// careless parent may start them: the closed descriptor is /dev/null while
// they run, not the first file or socket they opened (libcurl's wake-up
// socket pair), so that nothing of theirs is written into a connection or
// handed to the programs they start. It is open for reading only, so that
// what they write there fails as on the closed descriptor. Each program is
// looked at while its first request waits at the fake service.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/run_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

class ClosedStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::MakeHome("streams");
    // Every request waits: the program is looked at meanwhile.
    service_.Fallback([](const testing::RecordedRequest&) {
      return Reply{.delay = std::chrono::hours(1)};
    });
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts `program` with `args`, descriptor `closed` closed and the other
  // streams on files; its pid.
  pid_t Start(const std::string& program, const std::vector<std::string>& args, int closed) {
    const std::string out = (dir_ / "out").string(), err = (dir_ / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, closed);
    return testing::SpawnProgram({.program = std::string(TAVRO_BUILD_DIR) + "/" + program,
                                  .args = args,
                                  .env = testing::HomeEnv(dir_)},
                                 actions);
  }

  // Where descriptor `fd` of `pid` leads.
  static std::string Target(pid_t pid, int fd) {
    std::error_code ec;
    const auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
    return ec ? "(closed)" : target.string();
  }

  // The access mode (O_RDONLY, O_WRONLY, O_RDWR) of descriptor `fd` of
  // `pid`; -1 when it cannot be read.
  static int AccessMode(pid_t pid, int fd) {
    const std::string info =
        testing::ReadFile("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    const std::size_t at = info.find("flags:");
    if (at == std::string::npos) return -1;
    return static_cast<int>(std::stoul(info.substr(at + 6), nullptr, 8)) & O_ACCMODE;
  }

  fs::path dir_;
  testing::FakeService service_;
};

TEST_F(ClosedStreams, AClosedStreamIsDevNullInBothPrograms) {
  const std::string server = "server = \"" + service_.URL() + "/v1\"\n";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string config;
  };
  // tavro-tui, where nobody is signed in, signs in first.
  const std::vector<Case> cases = {
      {"tavro", {"show", "web-12"},
       server + "workspace = \"acme\"\n[workspaces.acme]\nname = \"Acme\"\ntoken_id = 7\nuser_id = 1\n"},
      {"tavro-tui", {"-no-browser"}, server},
  };
  for (const Case& c : cases) {
    testing::WriteFile(testing::ConfigFileAt(dir_), c.config);
    for (int closed = 0; closed <= 2; ++closed) {
      SCOPED_TRACE(c.program + " with descriptor " + std::to_string(closed) + " closed");
      service_.ClearRequests();
      const pid_t pid = Start(c.program, c.args, closed);
      ASSERT_GT(pid, 0);
      const bool waiting = testing::Eventually([&] { return service_.RequestCount() > 0; });
      const std::string target = Target(pid, closed);
      const int mode = AccessMode(pid, closed);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      ASSERT_TRUE(waiting) << testing::ReadFile((dir_ / "err").string());
      EXPECT_EQ(target, "/dev/null");
      EXPECT_EQ(mode, O_RDONLY);
    }
  }
}

}  // namespace
}  // namespace tavro
