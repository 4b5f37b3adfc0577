// The fastest run of each benchmark, of all repetitions, stands for it: the
// machine is shared, and other work on it only ever adds time. The ratio
// benchmarks register "min" as a statistic (Fastest) and report through a
// FastestRunReporter, which hands each plain run and each "min" aggregate to
// the benchmark's own Keep and leaves the other aggregates out.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tavro::bench {

inline double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Lowers `best` to `t`; 0 stands for nothing kept yet.
inline void KeepLowest(double& best, double t) {
  if (best == 0 || t < best) best = t;
}

class FastestRunReporter : public benchmark::ConsoleReporter {
 public:
  FastestRunReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool min = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.error_occurred || (r.run_type == Run::RT_Aggregate && !min)) continue;
      Keep(r);
    }
  }

 protected:
  virtual void Keep(const Run& run) = 0;
};

// A benchmark program's main, with its own reporter.
inline int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavro::bench
