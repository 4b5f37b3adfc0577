// The generic caller on a service document of real size (openapi_document.h).
// BM_ParseOps builds the catalogue in process; BM_TavroApiList runs the real
// `tavro api` listing against a loopback server and reports its wall time, its processor time
// (cpu_ms) and its peak memory (peak_rss_MB, beside doc_MB); the goals are
// 0.1 s and three times the document's size. BM_PythonJsonLoads times
// Python's json.loads of the same bytes, inside a python3 run, and
// BM_SimdjsonParse simdjson's parse of them in process: the last lines give
// the whole listing over each (the goal is within 0.3 of json.loads) and
// the machine's load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text_io.h"
#include "bench/fastest_run.h"
#include "bench/machine_load.h"
#include "json/simdjson_lib.h"
#include "bench/openapi_document.h"
#include "cmd/tavro/api/document.h"
#include "cmd/tavro/api/ops.h"
#include "tests/support/raw_server.h"

extern char** environ;

namespace {

using tavro::bench::Fastest;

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
  // Another build's program can be timed in its place, for a before and after.
  const char* other = std::getenv("TAVRO_BENCH_PROGRAM");
  const std::string program = other ? other : std::string(TAVRO_BUILD_DIR) + "/tavro";
  std::vector<std::string> env_text = {"HOME=" + home.string(),
                                       "XDG_CONFIG_HOME=" + home.string(), "TAVRO_TOKEN=tok",
                                       "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char arg0[] = "tavro", arg1[] = "api";
  char* argv[] = {arg0, arg1, nullptr};

  long peak_kb = 0, faults = 0;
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
    faults += usage.ru_minflt + usage.ru_majflt;
    cpu_s += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  std::filesystem::remove_all(home);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024;
  // The program's own processor time, which other work on the machine
  // does not stretch as it does the wall time.
  state.counters["cpu_ms"] =
      benchmark::Counter(cpu_s * 1000, benchmark::Counter::kAvgIterations);
  state.counters["faults"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
  state.counters["doc_MB"] = MB(static_cast<double>(doc.size()));
}

// Times json.loads alone, the interpreter's start left out, and prints
// the seconds it took by the clock and in processor time.
constexpr const char* kPythonLoads =
    "import json, sys, time\n"
    "text = open(sys.argv[1], 'rb').read()\n"
    "wall, cpu = time.perf_counter(), time.process_time()\n"
    "json.loads(text)\n"
    "print(time.perf_counter() - wall, time.process_time() - cpu)\n";

// What `python3 -c script path` printed, or nothing when it did not run.
std::optional<std::string> RunPython(const std::string& path) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char arg0[] = "python3", arg1[] = "-c";
  std::string script = kPythonLoads, file = path;
  char* argv[] = {arg0, arg1, script.data(), file.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || text.empty())
    return std::nullopt;
  return text;
}

void BM_PythonJsonLoads(benchmark::State& state) {
  const std::string& doc = tavro::bench::OpenAPIDocument();
  char pattern[] = "/tmp/tavro-bench-doc-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return state.SkipWithError("cannot write the document");
  close(fd);
  std::ofstream(pattern, std::ios::binary) << doc;
  double cpu_s = 0;
  for (auto _ : state) {
    auto took = RunPython(pattern);
    if (!took) {
      state.SkipWithError("python3 is not at hand");
      break;
    }
    std::size_t wall_end = 0;
    state.SetIterationTime(std::stod(*took, &wall_end));
    cpu_s += std::stod(took->substr(wall_end));
  }
  std::filesystem::remove(pattern);
  state.counters["cpu_ms"] = benchmark::Counter(cpu_s * 1000, benchmark::Counter::kAvgIterations);
  state.counters["doc_MB"] = MB(static_cast<double>(doc.size()));
}

// The yardstick where Python is not at hand: simdjson's parse of the whole
// document, with a parser kept from one parse to the next.
void BM_SimdjsonParse(benchmark::State& state) {
  const std::string& doc = tavro::bench::OpenAPIDocument();
  if (auto loaded = tavro::json::LoadSimdjson(); !loaded)
    return state.SkipWithError(loaded.error().Text().c_str());
  simdjson::dom::parser parser;
  for (auto _ : state) {
    auto parsed = parser.parse(doc.data(), doc.size());
    if (parsed.error()) return state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["doc_MB"] = MB(static_cast<double>(doc.size()));
}

BENCHMARK(BM_ParseOps)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_TavroApiList)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_PythonJsonLoads)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);

// The console report, then the whole listing over each yardstick: by wall
// time, and by the listing's processor time (which other work on the
// machine stretches less).
class RatioReporter : public tavro::bench::FastestRunReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* base : {"BM_PythonJsonLoads", "BM_SimdjsonParse"}) {
      const std::string name = base;
      if (!best_.contains("BM_TavroApiList") || !best_.contains(name)) continue;
      std::printf("tavro api / %s: %.2f by wall time, %.2f by processor time\n", base + 3,
                  best_["BM_TavroApiList"] / best_[name],
                  best_["BM_TavroApiList cpu"] / best_[name + " cpu"]);
    }
    std::printf("%s\n", tavro::bench::MachineLoad().c_str());
  }

 private:
  void Keep(const Run& r) override {
    const std::string& name = r.run_name.function_name;
    tavro::bench::KeepLowest(best_[name], r.GetAdjustedRealTime());
    // A child's processor time where it was counted, else the run's own.
    auto cpu = r.counters.find("cpu_ms");
    tavro::bench::KeepLowest(best_[name + " cpu"],
                             cpu != r.counters.end() ? cpu->second.value : r.GetAdjustedCPUTime());
  }
  std::map<std::string, double> best_;
};

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  return tavro::bench::RunBenchmarks(argc, argv, reporter);
}
