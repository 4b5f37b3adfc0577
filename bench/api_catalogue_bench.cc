// The generic caller on a service document of real size (openapi_document.h).
// BM_ParseOps builds the catalogue in process; BM_TavroApiList runs the real
// `tavro api` listing against a loopback server and reports its wall time, its processor time
// (cpu_ms) and its peak memory (peak_rss_MB, beside doc_MB); the goals are
// 0.1 s and three times the document's size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/text_io.h"
#include "bench/openapi_document.h"
#include "cmd/tavro/api/document.h"
#include "cmd/tavro/api/ops.h"
#include "tests/support/raw_server.h"

extern char** environ;

namespace {

double MB(double bytes) { return bytes / (1 << 20); }

class Discard : public tavro::io::Writer {
 protected:
  void Append(std::string_view) override {}
};

void BM_ParseOps(benchmark::State& state) {
  const std::string& doc = tavro::bench::OpenAPIDocument();
  std::size_t ops = 0;
  for (auto _ : state) {
    auto parsed = tavro::cmd::ParseOps(doc);
    if (!parsed) return state.SkipWithError(parsed.error().Text().c_str());
    ops = parsed->size();
    Discard out;
    if (auto st = tavro::cmd::ListOps(out, false, *parsed); !st)
      return state.SkipWithError(st.error().Text().c_str());
  }
  state.counters["ops"] = static_cast<double>(ops);
  state.counters["doc_MB"] = MB(static_cast<double>(doc.size()));
}

// A folder with a configuration signed in to `server`.
std::filesystem::path SignedInHome(const std::string& server) {
  char pattern[] = "/tmp/tavro-bench-XXXXXX";
  std::filesystem::path home = mkdtemp(pattern);
  std::filesystem::create_directories(home / "tavro");
  std::ofstream(home / "tavro" / "config.toml")
      << "server = \"" << server << "/v1\"\nworkspace = \"acme\"\n\n[workspaces.acme]\n"
      << "name = \"Acme\"\ntoken_id = 7\nexpires = 2031-05-06T07:08:09+03:00\nuser_id = 1\n";
  return home;
}

void BM_TavroApiList(benchmark::State& state) {
  const std::string& doc = tavro::bench::OpenAPIDocument();
  tavro::testing::RawServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                   "Content-Length: " + std::to_string(doc.size()) +
                                   "\r\nConnection: close\r\n\r\n" + doc);
  const std::filesystem::path home = SignedInHome(server.URL());
  const std::string program = std::string(TAVRO_BUILD_DIR) + "/tavro";
  std::vector<std::string> env_text = {"HOME=" + home.string(),
                                       "XDG_CONFIG_HOME=" + home.string(), "TAVRO_TOKEN=tok",
                                       "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char arg0[] = "tavro", arg1[] = "api";
  char* argv[] = {arg0, arg1, nullptr};

  long peak_kb = 0;
  double cpu_s = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
      return state.SkipWithError(("cannot start " + program).c_str());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return state.SkipWithError("tavro api failed");
    state.SetIterationTime(took.count());
    peak_kb = std::max(peak_kb, usage.ru_maxrss);
    cpu_s += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  std::filesystem::remove_all(home);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024;
  // The program's own processor time, which other work on the machine
  // does not stretch as it does the wall time.
  state.counters["cpu_ms"] =
      benchmark::Counter(cpu_s * 1000, benchmark::Counter::kAvgIterations);
  state.counters["doc_MB"] = MB(static_cast<double>(doc.size()));
}

BENCHMARK(BM_ParseOps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavroApiList)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
