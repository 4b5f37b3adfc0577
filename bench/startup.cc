// Start-up time of a command against a baseline command: runs the two
// alternately, so that both see the same state of the machine, and prints
// median and mean wall time of each and their ratio.
//
//   startup [-n RUNS] [-r MAX_RATIO] -- COMMAND [ARGS...] -- BASELINE [ARGS...]
//
// Output of the commands goes to /dev/null; a failing exit status is shown. With -r, the exit
// status is 2 when the median ratio is above MAX_RATIO.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::vector<char*> argv;  // ends with nullptr
  std::vector<double> ms;
  int last_status = 0;

  std::string Name() const {
    std::string s;
    for (char* a : argv) {
      if (!a) break;
      if (!s.empty()) s += ' ';
      s += a;
    }
    return s;
  }
  double Median() const {
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  }
  double Mean() const { return std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
};

// Runs `cmd` once and returns its wall time in milliseconds, or a negative
// number when it could not be started.
double RunOnce(Command& cmd, const posix_spawn_file_actions_t* actions) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, cmd.argv[0], actions, nullptr, cmd.argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  auto end = std::chrono::steady_clock::now();
  cmd.last_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

int Usage() {
  std::fputs("usage: startup [-n RUNS] [-r MAX_RATIO] -- COMMAND [ARGS...] -- BASELINE [ARGS...]\n",
             stderr);
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  double max_ratio = 0;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
      max_ratio = std::atof(argv[++i]);
    else
      return Usage();
  }
  Command cmds[2];
  for (Command& c : cmds) {
    if (i >= argc || std::strcmp(argv[i], "--") != 0) return Usage();
    for (++i; i < argc && std::strcmp(argv[i], "--") != 0; ++i) c.argv.push_back(argv[i]);
    if (c.argv.empty()) return Usage();
    c.argv.push_back(nullptr);
  }
  if (runs < 1) return Usage();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // A few unmeasured runs bring both programs into the page cache.
  for (int w = 0; w < 5; ++w)
    for (Command& c : cmds)
      if (RunOnce(c, &actions) < 0) {
        std::fprintf(stderr, "startup: cannot run %s\n", c.Name().c_str());
        return 1;
      }
  for (int r = 0; r < runs; ++r)
    for (Command& c : cmds) c.ms.push_back(RunOnce(c, &actions));
  posix_spawn_file_actions_destroy(&actions);

  std::size_t width = std::max(cmds[0].Name().size(), cmds[1].Name().size());
  std::printf("%d runs each, alternating\n", runs);
  for (const Command& c : cmds) {
    std::printf("  %-*s  median %7.3f ms  mean %7.3f ms", static_cast<int>(width), c.Name().c_str(),
                c.Median(), c.Mean());
    if (c.last_status != 0) std::printf("  (exit status %d)", c.last_status);
    std::printf("\n");
  }
  double ratio = cmds[0].Median() / cmds[1].Median();
  std::printf("  ratio: median %.2f  mean %.2f\n", ratio, cmds[0].Mean() / cmds[1].Mean());
  if (max_ratio > 0 && ratio > max_ratio) {
    std::printf("  over the limit of %.2f\n", max_ratio);
    return 2;
  }
  return 0;
}
