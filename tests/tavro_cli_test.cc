// The real tavro program run end to end against the fake service, with a
// private HOME and configuration folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "config/file_lock.h"
#include "http/http.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/files.h"
#include "tests/support/program_home.h"
#include "tests/support/raw_server.h"
#include "tests/support/run_program.h"
#include "tests/support/tavro_program.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using http::kMaxBufferedAnswer;
using testing::ConfigFileAt;
using testing::FakeService;
using testing::kProjects;
using testing::RawServer;
using testing::Reply;

using testing::Outcome;
using testing::ReadFile;
using testing::WriteFile;

class TavroCli : public testing::TavroProgramTest {
 protected:
  // The service's side of a sign-in whose code the user pastes: workspace
  // Gamma for user Ada.
  void ServeSignIn() {
    WriteFile(ConfigFileAt(home_), "server = \"" + Server() + "\"\n");
    service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
    service_.On("POST", "/v1/cli/token",
                Reply::Json(201, R"({"token":"tok-9","key":{"id":9,)"
                                 R"("expiresAt":"2031-02-03T04:05:06Z"},)"
                                 R"("user":{"id":1,"name":"Ada","code":"ADA"},)"
                                 R"("workspace":{"id":3,"name":"Gamma","slug":"gamma"}})"));
  }
};

TEST_F(TavroCli, WordsThatNameNoCommandEndWithStatusThree) {
  const std::vector<std::vector<std::string>> lines = {
      {"bogus"}, {"ws", "bogus"}, {"project", "bogus"}, {"item", "bogus"},
      {"agent", "bogus"}, {"help", "bogus"}, {"item", "help", "bogus"}};
  for (const auto& line : lines) {
    Outcome o = Run(line);
    EXPECT_EQ(o.status, 3) << line.back();
    EXPECT_EQ(o.err, "No help topic for 'bogus'\n");
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(TavroCli, GroupsAndTheRootShowTheirHelp) {
  for (std::vector<std::string> line :
       {std::vector<std::string>{}, {"ws"}, {"project"}, {"agent"}, {"item"}}) {
    Outcome o = Run(line);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("COMMANDS:"), std::string::npos);
  }
  Outcome item = Run({"item"});
  EXPECT_NE(item.out.find("create, new"), std::string::npos);
  EXPECT_NE(item.out.find("list, ls"), std::string::npos);
  EXPECT_NE(item.out.find("move, mv"), std::string::npos);
}

TEST_F(TavroCli, UsageErrorsComplainShowHelpAndFail) {
  struct Case {
    std::vector<std::string> line;
    std::string complaint;
  };
  const Case cases[] = {
      {{"ls", "--bogus"}, "flag provided but not defined: --bogus"},
      {{"ls", "--limit", "many"}, "invalid value \"many\" for flag --limit"},
      {{"new", "-p"}, "flag needs an argument: -p"},
      {{"item", "move", "--x"}, "flag provided but not defined: --x"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.line);
    EXPECT_EQ(o.status, 1) << c.complaint;
    EXPECT_TRUE(o.err.starts_with("Incorrect Usage: " + c.complaint)) << o.err;
    EXPECT_NE(o.err.find("\n\nNAME:"), std::string::npos);
    EXPECT_NE(o.err.find("error: " + c.complaint), std::string::npos);
  }
}

TEST_F(TavroCli, ErrorPrefixFollowsTheLanguage) {
  Outcome en = Run({"whoami"});
  EXPECT_EQ(en.status, 1);
  EXPECT_EQ(en.err, "error: not signed in: not signed in: run tavro login\n");
  Outcome tr = Run({"whoami"}, {{"LANG", "tr_TR.UTF-8"}});
  EXPECT_EQ(tr.status, 1);
  EXPECT_TRUE(tr.err.starts_with("hata: ")) << tr.err;
  // The saved language wins over the environment, and is fixed before help.
  SignedIn("lang = \"tr\"\n");
  EXPECT_NE(Run({"--help"}).out.find("Tavro iş takipçisi"), std::string::npos);
}

TEST_F(TavroCli, BrokenConfigurationStillAllowsVersionAndHelp) {
  WriteFile(ConfigFileAt(home_), "server = [oops\n");
  Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("tavro version ")) << version.out;
  EXPECT_EQ(Run({"--help"}).status, 0);
  EXPECT_EQ(Run({"completion", "bash"}).status, 0);
  Outcome whoami = Run({"whoami"});
  EXPECT_EQ(whoami.status, 1);
  EXPECT_TRUE(whoami.err.starts_with("error: ")) << whoami.err;
  EXPECT_NE(whoami.err.find("config.toml"), std::string::npos) << whoami.err;
}

TEST_F(TavroCli, WhoamiHumanAndJSON) {
  SignedIn();
  Outcome human = Run({"whoami"});
  EXPECT_EQ(human.status, 0) << human.err;
  EXPECT_EQ(human.out, "Ada (ADA) in Acme [acme] on " + Server() +
                           "\nCurrent project: web\nToken valid until 2031-05-06\n");
  const std::string json =
      R"({"expires":"2031-05-06T07:08:09+03:00","project":"web","server":")" + Server() +
      R"(","user":"Ada","userCode":"ADA","workspace":"acme","workspaceName":"Acme"})" "\n";
  EXPECT_EQ(Run({"--json", "whoami"}).out, json);
  EXPECT_EQ(Run({"whoami", "--json"}).out, json);
  Outcome beta = Run({"--json", "whoami", "--ws", "beta"});
  EXPECT_NE(beta.out.find(R"("project":"")"), std::string::npos) << beta.out;
}

// The entry a CI job writes beside TAVRO_TOKEN names the workspace alone:
// whoami leaves out the user and the expiry it does not hold rather than
// show them blank. --json keeps every key.
TEST_F(TavroCli, WhoamiLeavesOutWhatIsNotStored) {
  WriteFile(ConfigFileAt(home_), "server = \"" + Server() +
                                     "\"\nworkspace = \"acme\"\n[workspaces.acme]\nname = "
                                     "\"Acme\"\n");
  Outcome en = Run({"whoami"});
  EXPECT_EQ(en.status, 0) << en.err;
  EXPECT_EQ(en.out, "Acme [acme] on " + Server() + "\n");
  Outcome tr = Run({"whoami"}, {{"LANG", "tr_TR.UTF-8"}});
  EXPECT_EQ(tr.out, "Acme [acme] alanında, " + Server() + " sunucusunda\n");
  EXPECT_EQ(Run({"--json", "whoami"}).out,
            R"({"expires":"0001-01-01T00:00:00Z","project":"","server":")" + Server() +
                R"(","user":"","userCode":"","workspace":"acme","workspaceName":"Acme"})" "\n");
}

TEST_F(TavroCli, WhoamiWithARefusedTokenFails) {
  SignedIn();
  service_.On("GET", "/v1/ws/acme",
              Reply::Json(401, R"({"code":"unauthorized","message":"bad token"})"));
  Outcome o = Run({"whoami"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "error: 401 unauthorized: bad token\n");
}

TEST_F(TavroCli, FlagBeatsEnvironmentVariable) {
  SignedIn();
  Outcome by_env = Run({"--json", "whoami"}, {{"TAVRO_WS", "beta"}});
  EXPECT_NE(by_env.out.find(R"("workspace":"beta")"), std::string::npos) << by_env.err;
  Outcome by_flag = Run({"--json", "--ws", "acme", "whoami"}, {{"TAVRO_WS", "beta"}});
  EXPECT_NE(by_flag.out.find(R"("workspace":"acme")"), std::string::npos) << by_flag.err;
  Outcome server = Run({"version", "--server", "http://127.0.0.1:1/v1"},
                       {{"TAVRO_SERVER", Server()}});
  EXPECT_NE(server.out.find("server http://127.0.0.1:1/v1: unreachable ("), std::string::npos);
}

TEST_F(TavroCli, WsListMarksTheCurrentSlugExactly) {
  SignedIn();
  Outcome o = Run({"ws", "ls"});
  EXPECT_EQ(o.status, 0);
  // The empty project cell of beta is padded like any other.
  EXPECT_EQ(o.out, "* acme  Acme  web\n  beta  Beta  \n");
  EXPECT_EQ(Run({"ws", "list", "--ws", "ACME"}).out, "  acme  Acme  web\n  beta  Beta  \n");
  fs::remove(ConfigFileAt(home_));
  Outcome none = Run({"ws", "ls"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "not signed in: run tavro login\n");
}

TEST_F(TavroCli, WsUseSavesTheCurrentWorkspace) {
  SignedIn();
  Outcome o = Run({"ws", "use", "beta"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Current workspace: Beta\n");
  EXPECT_NE(ReadFile(ConfigFileAt(home_)).find("workspace = \"beta\""), std::string::npos);
  Outcome wrong_case = Run({"ws", "use", "ACME"});
  EXPECT_EQ(wrong_case.status, 1);
  EXPECT_EQ(wrong_case.err, "error: not signed in to ACME: run tavro login --ws ACME\n");
}

// A command without the argument it needs says which one is missing.
TEST_F(TavroCli, AMissingArgumentIsNamed) {
  SignedIn();
  const std::string saved = ReadFile(ConfigFileAt(home_));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"ws", "use"}, "error: give the workspace's slug: tavro ws use SLUG\n"},
      {{"ws", "use", ""}, "error: give the workspace's slug: tavro ws use SLUG\n"},
      // beta has no current project to choose again.
      {{"--ws", "beta", "project", "use"},
       "error: give the project's code: tavro project use CODE\n"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 1) << c.args.back();
    EXPECT_EQ(o.out, "") << c.args.back();
    EXPECT_EQ(o.err, c.err) << c.args.back();
  }
  EXPECT_EQ(service_.RequestCount(), 0u);
  EXPECT_EQ(ReadFile(ConfigFileAt(home_)), saved);
  // Where there is a current project, no code chooses it again.
  Outcome again = Run({"project", "use"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "Current project: WEB · Website\n");
}

// An address without its scheme would be read as a relative path deep in
// the client; it is refused where it is taken, before anything is sent or
// saved, whether it comes from a flag, the environment or the file.
TEST_F(TavroCli, AServerAddressWithoutAScheme) {
  SignedIn();
  const std::string saved = ReadFile(ConfigFileAt(home_));
  const std::string bare = "127.0.0.1:" + std::to_string(service_.Port()) + "/v1";
  const std::string refused =
      "error: the server address " + bare + " does not start with http:// or https://\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  } cases[] = {
      {{"--server", bare, "ls"}, {}},
      {{"project", "use", "OPS"}, {{"TAVRO_SERVER", bare}}},
      {{"--server", bare, "login", "--no-browser"}, {}},
      {{"--server", bare, "api", "ls"}, {}},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.args, c.env);
    EXPECT_EQ(o.status, 1) << c.args[2];
    EXPECT_EQ(o.out, "") << c.args[2];
    EXPECT_EQ(o.err, refused) << c.args[2];
  }
  EXPECT_EQ(ReadFile(ConfigFileAt(home_)), saved) << "nothing saved";
  WriteFile(ConfigFileAt(home_), "server = \"" + bare + "\"\n");
  EXPECT_EQ(Run({"whoami"}).err, refused);
  EXPECT_EQ(service_.RequestCount(), 0u);

  // The scheme in capitals is a scheme all the same.
  SignedIn();
  Outcome o = Run({"--server", "HTTP://" + bare, "project", "ls"});
  EXPECT_EQ(o.status, 0) << o.err;
}

TEST_F(TavroCli, ProjectListHumanAndJSON) {
  SignedIn();
  Outcome o = Run({"project", "ls"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "* WEB  Website     active\n"
            "  OPS  Operations  frozen\n");
  Outcome json = Run({"project", "list", "--json"});
  EXPECT_TRUE(json.out.starts_with(R"([{"archiveAfterDays":)")) << json.out;
  EXPECT_TRUE(json.out.ends_with("}]\n"));
  EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
}

TEST_F(TavroCli, ProjectUseSavesTheServiceSpelling) {
  SignedIn();
  Outcome o = Run({"project", "use", "ops", "--ws", "beta"});
  // beta has no projects.
  EXPECT_EQ(o.status, 1);
  o = Run({"project", "use", "ops"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Current project: OPS · Operations\n");
  EXPECT_NE(ReadFile(ConfigFileAt(home_)).find("project = \"OPS\""), std::string::npos);
}

// A choice that cannot be saved (here the lock file is a link, refused
// even to the superuser) is not reported as made: the command fails with
// the reason alone and the file stays as it was.
TEST_F(TavroCli, AChoiceThatCannotBeSavedIsNotReported) {
  SignedIn();
  const std::string saved = ReadFile(ConfigFileAt(home_));
  const std::string lock = ConfigFileAt(home_).string() + ".lock";
  fs::create_symlink(home_ / "planted", lock);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ws", "use", "beta"}, {"project", "use", "ops"}}) {
    Outcome o = Run(args);
    EXPECT_EQ(o.status, 1) << args[0];
    EXPECT_EQ(o.out, "") << args[0];
    EXPECT_EQ(o.err, "error: locking " + lock +
                         ": it is a symbolic link; a lock file must be a plain file\n")
        << args[0];
  }
  EXPECT_EQ(ReadFile(ConfigFileAt(home_)), saved);
}

// What the configuration's folder holds, by name: a file's new content
// left before its rename is there beside config.toml and its lock.
std::vector<std::string> ConfigFolderNames(const fs::path& home) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(ConfigFileAt(home).parent_path()))
    found.push_back(e.path().filename().string());
  std::ranges::sort(found);
  return found;
}

// config.toml bind-mounted in its place, as a development container has
// it: the file reads, and its new content cannot be renamed over it. The
// choice fails with the reason and says nothing of itself; logout names the
// token it has already revoked. Said first, "Current workspace: Beta" and
// "Signed out of Acme." came before the error, the file unchanged.
TEST_F(TavroCli, AChoiceThatCannotBeRenamedIsNotSaid) {
  // A mount namespace of its own, so that the mount ends with the command.
  const auto mounted = [&](std::vector<std::string> args) {
    const fs::path copy = home_ / "mounted.toml";
    fs::copy_file(ConfigFileAt(home_), copy, fs::copy_options::overwrite_existing);
    std::vector<std::string> line = {"-m", "sh", "-c", R"(mount --bind "$1" "$2" && shift 2 && exec "$@")",
                                     "sh", copy.string(), ConfigFileAt(home_).string(),
                                     std::string(TAVRO_BUILD_DIR) + "/tavro"};
    line.insert(line.end(), args.begin(), args.end());
    return testing::RunProgram(
        {.program = "/usr/bin/unshare", .args = line, .env = env_, .scratch = home_});
  };
  SignedIn();
  if (mounted({"--version"}).status != 0) GTEST_SKIP() << "no bind mounts here";
  service_.On("DELETE", "/v1/ws/acme/tokens/7", Reply::Json(204, ""));
  const std::string busy =
      "error: writing " + ConfigFileAt(home_).string() + ": Device or resource busy\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"ws", "use", "beta"}, busy},
      {{"project", "use", "ops"}, busy},
      {{"logout"}, busy + "The token of Acme is already revoked: tavro login signs in again.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Outcome o = mounted(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(ConfigFolderNames(home_),
              (std::vector<std::string>{"config.toml", "config.toml.lock"}));
  }
}

// A reader that has gone before the choice is reported ends the command as
// it ends any other, by SIGPIPE: the choice is saved by then, and nothing
// is left beside the file.
TEST_F(TavroCli, AChoiceWhoseReaderHasGoneIsSavedAndLeavesNothingBeside) {
  const struct {
    std::vector<std::string> args;
    std::string saved;
  } cases[] = {
      {{"ws", "use", "beta"}, "workspace = \"beta\""},
      {{"project", "use", "ops"}, "project = \"OPS\""},
  };
  for (const auto& c : cases) {
    SignedIn();
    Outcome o = testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                     .args = c.args,
                                     .env = env_,
                                     .scratch = home_,
                                     .output_reader_gone = true});
    EXPECT_EQ(o.signal, SIGPIPE) << c.args[0] << " " << o.status;
    EXPECT_EQ(o.err, "") << c.args[0];
    EXPECT_EQ(ConfigFolderNames(home_),
              (std::vector<std::string>{"config.toml", "config.toml.lock"}))
        << c.args[0];
    EXPECT_NE(ReadFile(ConfigFileAt(home_)).find(c.saved), std::string::npos) << c.args[0];
  }
}

// A pipe whose buffer is full and whose reader reads nothing: a program
// that writes its report there waits, as on a terminal stopped by Ctrl-S.
struct FullPipe {
  int fds[2] = {-1, -1};
  FullPipe() {
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(fds[1], block.data(), block.size()) > 0) {
    }
    // Once the buffer takes no more, the writer waits again.
    fcntl(fds[1], F_SETFL, 0);
  }
  ~FullPipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  // Reads what there is, for a writer still waiting on it.
  void Drain() const {
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
  }
  // Starts tavro with `args`, its output here, with SIGTERM, SIGHUP and
  // SIGINT at their defaults: its pid, or -1.
  pid_t Start(std::vector<std::string> args, const std::map<std::string, std::string>& env) const {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t started = testing::SpawnProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                                 .args = std::move(args),
                                                 .env = env,
                                                 .default_signals = {SIGTERM, SIGHUP, SIGINT}},
                                                actions);
    return started;
  }
};

// The wait status of `pid` once it has ended, within the tests' patience;
// nothing, and the process killed, when it does not end.
std::optional<int> Reaped(pid_t pid) {
  int status = 0;
  if (testing::Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) return status;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

// Whether the configuration file holds `text`.
bool Holds(const fs::path& home, std::string_view text) {
  return ReadFile(ConfigFileAt(home)).find(text) != std::string::npos;
}

// A choice is saved before it is said: one whose report waits on its
// output (a stopped terminal, a full pipe) has saved it already, holds no
// lock, and leaves nothing beside the file when a signal ends it then.
// Said first, it was lost to a signal, to a lock taken meanwhile or to a
// rename that failed, after the line had said it was made.
TEST_F(TavroCli, AChoiceIsSavedBeforeItIsSaid) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    SignedIn();
    FullPipe full;
    const pid_t waiting = full.Start({"ws", "use", "beta"}, env_);
    ASSERT_GT(waiting, 0);
    const bool saved = testing::Eventually([&] { return Holds(home_, "workspace = \"beta\""); });
    if (!saved) {
      full.Drain();  // lets the waiting one go, for the test to end
      Reaped(waiting);
    }
    ASSERT_TRUE(saved) << "the choice waits for its line to be read";

    auto other = std::async(std::launch::async, [&] { return Run({"ws", "use", "acme"}); });
    const bool ran = other.wait_for(testing::LinePipe::kPatience) == std::future_status::ready;
    if (!ran) full.Drain();
    ASSERT_TRUE(ran) << "the other command waited for the lock";
    EXPECT_EQ(other.get().status, 0);

    ASSERT_EQ(kill(waiting, sig), 0);
    const auto status = Reaped(waiting);
    ASSERT_TRUE(status) << "it did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    EXPECT_EQ(ConfigFolderNames(home_),
              (std::vector<std::string>{"config.toml", "config.toml.lock"}));
    EXPECT_TRUE(Holds(home_, "workspace = \"acme\""));
  }
}

// Whether a process waits for the lock on the file `lock`, as the system's
// table of locks shows it.
bool AWaiterOn(const std::string& lock) {
  struct stat st {};
  if (stat(lock.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::istringstream locks(ReadFile("/proc/locks"));
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

// A choice is made on what the file holds when it is saved: a workspace
// signed out of by another command since this one started stays signed
// out, and nothing is said chosen. Made on what the command had read, the
// choice left `workspace = "beta"` with no entry for it, or said "Current
// project" of a project it never saved.
TEST_F(TavroCli, AChoiceInAWorkspaceSignedOutOfMeanwhileIsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string slug;  // signed out of meanwhile
  } cases[] = {
      {{"ws", "use", "beta"}, "beta"},
      {{"project", "use", "ops"}, "acme"},
  };
  const std::string path = ConfigFileAt(home_).string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    SignedIn();
    auto lock = config::FileLock::Acquire(path);
    ASSERT_TRUE(lock) << lock.error().Text();
    std::optional<config::FileLock> held(std::move(*lock));
    auto choice = std::async(std::launch::async, [&] { return Run(c.args); });
    const bool waits = testing::Eventually([&] { return AWaiterOn(path + ".lock"); });
    // As a logout in another terminal saves.
    auto cfg = config::Load(path);
    ASSERT_TRUE(cfg);
    cfg->workspaces.erase(c.slug);
    ASSERT_TRUE(config::Save(path, *cfg));
    const std::string saved = ReadFile(path);
    held.reset();
    ASSERT_TRUE(waits) << "the choice never waited for the lock";
    ASSERT_EQ(choice.wait_for(testing::LinePipe::kPatience), std::future_status::ready);
    Outcome o = choice.get();
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "error: not signed in to " + c.slug + ": run tavro login --ws " + c.slug + "\n");
    EXPECT_EQ(ReadFile(path), saved);
  }
}

// A sign-out waiting on its output has saved already: a sign-in to the same
// workspace meanwhile is not waited for, and its entry stays.
TEST_F(TavroCli, ASignOutWaitingOnItsOutputKeepsASignInMadeMeanwhile) {
  SignedIn();
  service_.On("DELETE", "/v1/ws/acme/tokens/7", Reply::Json(204, ""));
  FullPipe full;
  const pid_t waiting = full.Start({"logout"}, env_);
  ASSERT_GT(waiting, 0);
  const bool saved = testing::Eventually([&] { return !Holds(home_, "[workspaces.acme]"); });
  if (!saved) {
    full.Drain();
    Reaped(waiting);
  }
  ASSERT_TRUE(saved) << "the sign-out waits for its line to be read";

  // As a sign-in to acme saves its new token's entry.
  auto signing_in = std::async(std::launch::async, [&] {
    return config::Update(ConfigFileAt(home_).string(), [](config::Config& c) {
      c.workspaces["acme"] = config::Workspace{.name = "Acme", .token_id = 9};
      c.workspace = "acme";
      return Status{};
    });
  });
  const bool ran = signing_in.wait_for(testing::LinePipe::kPatience) == std::future_status::ready;
  full.Drain();
  const auto status = Reaped(waiting);
  ASSERT_TRUE(ran) << "the sign-in waited for the lock";
  auto signed_in = signing_in.get();
  ASSERT_TRUE(signed_in) << signed_in.error().Text();
  ASSERT_TRUE(status) << "the sign-out did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  auto file = config::Load(ConfigFileAt(home_).string());
  ASSERT_TRUE(file) << file.error().Text();
  EXPECT_EQ(file->workspace, "acme");
  ASSERT_TRUE(file->workspaces.contains("acme"));
  EXPECT_EQ(file->workspaces.at("acme").token_id, 9);
  EXPECT_TRUE(file->workspaces.contains("beta"));
}

TEST_F(TavroCli, LogoutRevokesRemovesAndSaves) {
  SignedIn();
  Outcome o = Run({"logout"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Signed out of Acme.\n");
  const std::string saved = ReadFile(ConfigFileAt(home_));
  EXPECT_EQ(saved.find("[workspaces.acme]"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("workspace = "), std::string::npos) << saved;
  bool revoked = false;
  for (const auto& r : service_.Requests())
    revoked |= r.method == "DELETE" && r.path == "/v1/ws/acme/tokens/7";
  EXPECT_TRUE(revoked);

  Outcome all = Run({"logout", "--all"});
  EXPECT_EQ(all.out, "Signed out of Beta.\n");
  EXPECT_EQ(ReadFile(ConfigFileAt(home_)).find("[workspaces"), std::string::npos);
}

// logout --ws (or TAVRO_WS) names the workspace to sign out of: the
// current workspace stays current unless it is the one signed out of. A
// slug that is not signed in is said, and nothing changes. Emptied, the
// current workspace had the next command say "run tavro login" with acme
// still signed in; a mistyped slug signed out of nothing, silently.
TEST_F(TavroCli, LogoutOfAnotherWorkspaceKeepsTheCurrentOne) {
  service_.On("DELETE", "/v1/ws/acme/tokens/7", Reply::Json(204, ""));
  service_.On("DELETE", "/v1/ws/beta/tokens/8", Reply::Json(204, ""));
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string current;  // afterwards
    const char* out;
  } cases[] = {
      {{"logout", "--ws", "acme"}, {}, "", "Signed out of Acme.\n"},
      {{"logout"}, {{"TAVRO_WS", "beta"}}, "acme", "Signed out of Beta.\n"},
      {{"logout", "--ws", "beta"}, {}, "acme", "Signed out of Beta.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    SignedIn();
    Outcome o = Run(c.args, c.env);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.out);
    auto file = config::Load(ConfigFileAt(home_).string());
    ASSERT_TRUE(file) << file.error().Text();
    EXPECT_EQ(file->workspace, c.current);
    EXPECT_EQ(file->workspaces.size(), 1u);
  }
  EXPECT_EQ(Run({"whoami"}).status, 0) << "not signed in to the current workspace";

  SignedIn();
  const std::string saved = ReadFile(ConfigFileAt(home_));
  service_.ClearRequests();
  Outcome typo = Run({"logout", "--ws", "betta"});
  EXPECT_EQ(typo.status, 1);
  EXPECT_EQ(typo.out, "");
  EXPECT_EQ(typo.err, "error: not signed in to betta: run tavro login --ws betta\n");
  EXPECT_EQ(ReadFile(ConfigFileAt(home_)), saved);
  EXPECT_EQ(service_.RequestCount(), 0u);
}

// A revocation that fails leaves the token valid on the service's side
// with nothing here naming it any more: the sign-out goes on, and says so
// with the cause.
TEST_F(TavroCli, ALogoutThatCannotRevokeSaysTheTokenStaysValid) {
  const std::string stays =
      "The token of Acme could not be revoked and stays valid until it expires on 2031-05-06: ";
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::string cause;  // the start of it
  } cases[] = {
      {"the service refuses", {}, "500 boom: down"},
      {"no service there", {{"TAVRO_SERVER", "http://127.0.0.1:1/v1"}}, ""},
  };
  service_.On("DELETE", "/v1/ws/acme/tokens/7",
              Reply::Json(500, R"({"code":"boom","message":"down"})"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SignedIn();
    Outcome o = Run({"logout"}, c.env);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Signed out of Acme.\n");
    EXPECT_TRUE(o.err.starts_with(stays + c.cause)) << o.err;
    EXPECT_EQ(std::ranges::count(o.err, '\n'), 1) << o.err;
    EXPECT_EQ(ReadFile(ConfigFileAt(home_)).find("[workspaces.acme]"), std::string::npos);
  }
}

// A sign-in to the workspace in another terminal while logout waits on the
// service's revocation keeps what it saved: its token stays stored, its
// entry stays, and logout says that the workspace stays signed in. Deleted
// whatever it was, the new token stayed valid and stored nowhere, and the
// entry that named it said "not signed in".
TEST_F(TavroCli, ALogoutKeepsASignInMadeWhileItRevoked) {
  SignedIn();
  env_.erase("TAVRO_TOKEN");
  // Where there is no keyring, a sign-in keeps its token in the file.
  const fs::path tokens = ConfigFileAt(home_).parent_path() / "credentials.json";
  const auto stored = [&](const std::string& token) {
    return "{\n  \"" + Server() + "#acme\": \"" + token + "\"\n}";
  };
  WriteFile(tokens, stored("tok-7"));
  service_.On("DELETE", "/v1/ws/acme/tokens/7", [&](const testing::RecordedRequest&) {
    WriteFile(tokens, stored("tok-9"));
    auto signed_in = config::Update(ConfigFileAt(home_).string(), [](config::Config& c) {
      c.workspaces["acme"].token_id = 9;
      return Status{};
    });
    EXPECT_TRUE(signed_in);
    return Reply::Json(204, "");
  });
  Outcome o = Run({"logout"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Acme was signed in to again meanwhile, and stays signed in.\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadFile(tokens), stored("tok-9"));
  Outcome who = Run({"whoami"});
  EXPECT_EQ(who.status, 0) << who.err;
  EXPECT_TRUE(who.out.starts_with("Ada (ADA) in Acme [acme]")) << who.out;
}

// Without a session bus (over SSH) a keyring that may hold the token cannot
// be read, and the file has none: whoami names the keyring, and logout
// says that the token was not revoked and stays stored, with the cause.
// Taken for no token, the sign-out said only "Signed out".
TEST_F(TavroCli, AKeyringThatCannotBeReadIsSaid) {
  SignedIn();
  env_.erase("TAVRO_TOKEN");
  Outcome who = Run({"whoami"});
  EXPECT_EQ(who.status, 1);
  EXPECT_EQ(who.err,
            "error: not signed in: not signed in to acme: run tavro login --ws acme\n"
            "The keyring could not be read: secret service: no session bus\n");
  Outcome o = Run({"logout"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Signed out of Acme.\n");
  EXPECT_EQ(o.err,
            "The token of Acme could not be revoked because the keyring could not be read: it "
            "stays valid until it expires on 2031-05-06, and stored until it is deleted: secret "
            "service: no session bus\n");
  EXPECT_EQ(service_.RequestCount(), 0u);
}

// A sign-out that cannot be saved has already revoked the token: the error
// says so, and nothing says signed out.
TEST_F(TavroCli, ALogoutThatCannotBeSavedSaysTheTokenIsRevoked) {
  SignedIn();
  service_.On("DELETE", "/v1/ws/acme/tokens/7", Reply::Json(204, ""));
  service_.On("DELETE", "/v1/ws/beta/tokens/8", Reply::Json(204, ""));
  const std::string saved = ReadFile(ConfigFileAt(home_));
  const std::string lock = ConfigFileAt(home_).string() + ".lock";
  fs::create_symlink(home_ / "planted", lock);
  const std::string refused =
      "error: locking " + lock + ": it is a symbolic link; a lock file must be a plain file\n";
  Outcome o = Run({"logout"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, refused + "The token of Acme is already revoked: tavro login signs in again.\n");
  Outcome all = Run({"logout", "--all"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.out, "");
  EXPECT_EQ(all.err, refused + "The token of Acme is already revoked: tavro login signs in again.\n"
                               "The token of Beta is already revoked: tavro login signs in again.\n");
  EXPECT_EQ(ReadFile(ConfigFileAt(home_)), saved);
}

TEST_F(TavroCli, LogoutWithNothingToDoStillSaves) {
  Outcome o = Run({"logout"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(fs::exists(ConfigFileAt(home_)));
}

TEST_F(TavroCli, LoginByPastingTheCode) {
  ServeSignIn();
  Outcome o = Run({"login", "--no-browser"}, {}, "the-code\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("https://app.example/cli/authorize"), std::string::npos) << o.out;
  EXPECT_TRUE(o.out.ends_with("Signed in to Gamma as Ada (until 2031-02-03).\n")) << o.out;
  const std::string saved = ReadFile(ConfigFileAt(home_));
  EXPECT_NE(saved.find("workspace = \"gamma\""), std::string::npos) << saved;
  // No keyring on this test's bus-less environment: the token went to the file.
  EXPECT_NE(o.err.find("No keychain here"), std::string::npos) << o.err;
}

// Started with its error stream closed, a sign-in whose notice there (no
// keychain: the token is kept in a file) cannot be written ends with status
// 1, as any output that cannot be written does; the sign-in itself stays.
TEST_F(TavroCli, ANoticeToAClosedErrorStreamFailsTheCommand) {
  ServeSignIn();
  const std::string line = "printf 'the-code\\n' | env -i " + testing::ShellAssignments(env_) +
                           " " + TAVRO_BUILD_DIR + "/tavro login --no-browser >/dev/null 2>&-";
  const int status = std::system(line.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string saved = ReadFile(ConfigFileAt(home_));
  EXPECT_NE(saved.find("workspace = \"gamma\""), std::string::npos) << saved;
}

// The token answer for a pasted "code-N" (N from 1 to 9): workspace wsN,
// token tok-N with the id N.
Reply TokenFor(const testing::RecordedRequest& r) {
  const std::size_t at = r.body.find("code-");
  const std::string n = at == std::string::npos ? "0" : r.body.substr(at + 5, 1);
  return Reply::Json(201, R"({"token":"tok-)" + n + R"(","key":{"id":)" + n +
                              R"(,"expiresAt":"2031-02-03T04:05:06Z"},"user":{"id":1,"name":"Ada",)"
                              R"("code":"ADA"},"workspace":{"id":3,"name":"W)" + n +
                              R"(","slug":"ws)" + n + R"("}})");
}

// Real sign-ins at once against one configuration folder: each saves its
// own workspace without losing the others'.
TEST_F(TavroCli, ParallelSignInsKeepEveryWorkspace) {
  WriteFile(ConfigFileAt(home_), "server = \"" + Server() + "\"\n");
  service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  service_.On("POST", "/v1/cli/token", TokenFor);
  constexpr int kSignIns = 8;
  std::vector<Outcome> outcomes(kSignIns);
  std::vector<std::thread> runs;
  for (int i = 0; i < kSignIns; ++i) {
    const fs::path scratch = home_ / ("run" + std::to_string(i));
    fs::create_directories(scratch);
    runs.emplace_back([&, i, scratch] {
      outcomes[i] = testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                         .args = {"login", "--no-browser"},
                                         .env = env_,
                                         .input = "code-" + std::to_string(i + 1) + "\n",
                                         .scratch = scratch});
    });
  }
  for (auto& run : runs) run.join();
  for (const Outcome& o : outcomes) EXPECT_EQ(o.status, 0) << o.err;
  const std::string saved = ReadFile(ConfigFileAt(home_));
  const std::string tokens = ReadFile(home_ / "cfg" / "tavro" / "credentials.json");
  for (int i = 0; i < kSignIns; ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_NE(saved.find("[workspaces.ws" + n + "]"), std::string::npos) << saved;
    EXPECT_NE(tokens.find("#ws" + n + "\": \"tok-" + n + "\""), std::string::npos) << tokens;
  }
}

// A sign-in waiting for the service while another command changes the
// current project: both changes stay.
TEST_F(TavroCli, ASignInKeepsAProjectChosenWhileItWaited) {
  SignedIn();
  service_.On("GET", "/v1/cli", Reply::Json(200, R"({"appUrl":"https://app.example"})"));
  std::promise<void> go_on;
  std::shared_future<void> may_answer = go_on.get_future().share();
  std::promise<void> asked;
  service_.On("POST", "/v1/cli/token", [&, may_answer](const testing::RecordedRequest& r) {
    asked.set_value();
    may_answer.wait();
    return TokenFor(r);
  });
  Outcome login;
  const fs::path scratch = home_ / "login";
  fs::create_directories(scratch);
  std::thread signing_in([&] {
    login = testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                 .args = {"login", "--no-browser"},
                                 .env = env_,
                                 .input = "code-3\n",
                                 .scratch = scratch});
  });
  asked.get_future().wait();
  Outcome use = Run({"project", "use", "ops"});
  go_on.set_value();
  signing_in.join();
  EXPECT_EQ(use.status, 0) << use.err;
  EXPECT_EQ(login.status, 0) << login.err;
  const std::string saved = ReadFile(ConfigFileAt(home_));
  EXPECT_NE(saved.find("workspace = \"ws3\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("project = \"OPS\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("[workspaces.beta]"), std::string::npos) << saved;
}

TEST_F(TavroCli, VersionShowsRevisionAndServer) {
  SignedIn();
  Outcome o = Run({"version"});
  EXPECT_EQ(o.status, 0) << o.err;
  std::istringstream lines(o.out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_TRUE(first.starts_with("tavro ")) << first;
  EXPECT_EQ(Run({"--version"}).out, "tavro version " + first.substr(6) + "\n");
  EXPECT_EQ(second, "server " + Server() + ": tavro-api 1.2.3 (test)");
  for (const auto& r : service_.Requests()) EXPECT_FALSE(r.Header("Authorization").has_value());
}

// Output that cannot be written fails the command on every path, the
// parser's own included. A change of the local state is saved before it is
// said, and stays: the commands that only read change nothing.
TEST_F(TavroCli, AFullDeviceFailsEveryCommand) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SignedIn();
  const std::string saved = ReadFile(ConfigFileAt(home_));
  const auto fails = [&](const std::vector<std::string>& line) {
    Outcome o = testing::RunProgram({.program = std::string(TAVRO_BUILD_DIR) + "/tavro",
                                     .args = line,
                                     .env = env_,
                                     .scratch = home_,
                                     .output_file = "/dev/full"});
    EXPECT_EQ(o.status, 1) << line.back();
    EXPECT_EQ(o.err, "error: write error\n") << line.back();
  };
  const std::vector<std::vector<std::string>> reading = {
      {"whoami"},  {"--json", "whoami"}, {"version"},       {"--version"},
      {"--help"},  {"help", "ls"},       {"ws", "--help"},  {"completion", "bash"},
      {"ws", "ls"}, {"project", "ls"},   {"ws", "use", "--generate-shell-completion"}};
  for (const auto& line : reading) fails(line);
  EXPECT_EQ(ReadFile(ConfigFileAt(home_)), saved);
  fails({"project", "use", "ops"});
  fails({"ws", "use", "beta"});
  EXPECT_TRUE(Holds(home_, "project = \"OPS\""));
  EXPECT_TRUE(Holds(home_, "workspace = \"beta\""));
}

// An answer whose head announces more than may be held ends the command at
// once with a clear error, whichever reader meets it (a typed call, the
// plain client, the generic caller): nothing is read, and no memory is
// taken for the length announced. Growth past the bound as a compressed
// answer expands, and memory that cannot be had, are the HTTP layer's tests,
// with a small bound and a small answer.
TEST_F(TavroCli, LargeAnswersFailWithinAMemoryLimit) {
  SignedIn();
  RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(kMaxBufferedAnswer + 1) + "\r\n\r\n{\"slug\":\"acme\"");
  for (std::string command : {"whoami", "ls", "api"}) {
    Outcome o = Run({command, "--server", raw.URL() + "/v1"});
    EXPECT_EQ(o.status, 1) << command;
    EXPECT_EQ(o.err, "error: answer too large: more than 256 MiB\n") << command;
    EXPECT_EQ(o.out, "") << command;
  }
}

TEST_F(TavroCli, ServerPasswordsAreNeverShown) {
  SignedIn();
  Outcome o = Run({"version", "--server", "http://bob:secret@127.0.0.1:1/v1"});
  EXPECT_EQ(o.out.find("secret"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("bob:xxxxx@"), std::string::npos) << o.out;
}

// Every command of the tree has its action: agent run, the last to come,
// asks for the agent's key before anything else.
TEST_F(TavroCli, AgentRunAsksForTheAgentsKey) {
  Outcome o = Run({"agent", "run"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "error: give the agent's key: --token or TAVRO_AGENT_TOKEN (a workspace key made for the "
            "agent)\n");
}


}  // namespace
}  // namespace tavro
