// What the record binding costs on top of parsing: an item query answer of
// thousands of rows, parsed bare by simdjson, bound from a parsed document,
// and decoded whole into ItemQueryOut as a typed call does, from a string
// with room after the text as the HTTP layer reads it. The last lines give
// decode time over bare parse time per answer size; the goal is 3x. The bare
// parse copies the text first, as simdjson does given only its bytes; the
// decode parses in place, and its time over a bare parse in place follows.
//
// Those run over memory the process has touched before, but each
// command of the programs decodes its answer once, in a process new to its
// memory. So the first decode of a new process is measured too, in a process
// of its own per run, with the page faults it took.
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "api/gen/records.h"
#include "json/simdjson_lib.h"
#include "bench/fastest_run.h"
#include "bench/machine_load.h"

namespace {

using tavro::bench::Fastest;

// One row as the service writes it, most members that are null left out, with
// enough variety (labels, owners, dates, attributes) to be realistic.
void AppendRow(std::string& out, int i) {
  static const char* const kStates[][3] = {{"Todo", "todo", "#8b8d98"},
                                           {"In progress", "in_progress", "#f5a524"},
                                           {"In review", "in_progress", "#3e63dd"},
                                           {"Done", "done", "#30a46c"}};
  static const char* const kPriorities[] = {"none", "low", "medium", "high", "urgent"};
  static const char* const kOwners[] = {"Ayşe Demir", "Mehmet Kaya", "Ada Lovelace", "Bob Stone"};
  const auto* state = kStates[i % 4];
  const std::string n = std::to_string(i);
  const std::string id = std::to_string(90000 + i);
  out += R"({"attr":{"severity":"S)" + std::to_string(i % 4 + 1) +
         R"(","points":)" + std::to_string(i % 8) + R"(},"blockedBy":)" + std::to_string(i % 3) +
         R"(,"canWrite":true,"code":"MOB-)" + n + R"(","createdAt":"2024-03-18T09:12:44.12Z",)" +
         R"("creatorId":17,"creatorName":"Ayşe Demir","due":)" +
         (i % 3 ? R"("2024-04-)" + std::to_string(10 + i % 18) + "\"" : std::string("null")) +
         R"(,"id":)" + id + R"(,"isDraft":false,"isPrivate":)" + (i % 17 ? "false" : "true") +
         R"(,"labels":[)";
  for (int l = 0; l < i % 3; ++l) {
    if (l) out += ',';
    out += R"({"color":"#e5484d","id":)" + std::to_string(3 + l) +
           R"(,"name":")" + (l ? "ios" : "bug") + "\"}";
  }
  out += R"(],"order":"a)" + n + R"(","ownerId":)";
  if (i % 5) {
    out += std::to_string(20 + i % 4) + R"(,"ownerName":")" + kOwners[i % 4] + "\"";
  } else {
    out += R"(null,"ownerName":null)";
  }
  out += R"(,"priority":")" + std::string(kPriorities[i % 5]) +
         R"(","projectCode":"MOB","projectId":4,"projectName":"Mobile app",)"
         R"("recurring":false,"stateCategory":")" +
         state[1] + R"(","stateColor":")" + state[2] + R"(","stateId":)" +
         std::to_string(29 + i % 4) + R"(,"stateName":")" + state[0] +
         R"(","subItems":{"done":)" + std::to_string(i % 3) + R"(,"total":)" +
         std::to_string(i % 5) + R"(},"title":"Login fails after the SSO redirect on screen )" + n +
         R"(","typeBehavior":"item","typeCode":"bug","typeId":2,"typeName":"Bug",)"
         R"("updatedAt":"2024-03-20T14:05:09.000123Z","wbs":"1.)" +
         n + "\"}";
}

const std::string& QueryAnswer(int rows) {
  static std::map<int, std::string> cache;
  std::string& json = cache[rows];
  if (!json.empty()) return json;
  json = R"({"diags":[{"code":"unknown_field","pos":{"end":5,"start":0},"severity":"warning"}],)"
         R"("estimate":"412","groups":null,"items":[)";
  for (int i = 0; i < rows; ++i) {
    if (i) json += ',';
    AppendRow(json, i);
  }
  json += R"(],"total":)" + std::to_string(rows) + "}";
  // With room after it, as the HTTP layer reads an answer.
  json.reserve(json.size() + tavro::json::kParsePadding);
  return json;
}

void Describe(benchmark::State& state, const std::string& json) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(json.size() / 1024) + " KiB");
}

// simdjson alone, given the bytes of the text, which it copies into a padded
// buffer of its own first; and given the string, with room after the text,
// which it parses in place as the decoder does. The parser is kept from one
// parse to the next and across repetitions too, as the decoder keeps its
// own: made afresh for each repetition, the first parse paid for the
// parser's memory, which made the ratios look better the shorter the
// repetitions were.
template <bool kInPlace>
void ParseBare(benchmark::State& state) {
  const std::string& json = QueryAnswer(static_cast<int>(state.range(0)));
  if (auto loaded = tavro::json::LoadSimdjson(); !loaded) state.SkipWithError(loaded.error().Text().c_str());
  static simdjson::dom::parser parser;
  for (auto _ : state) {
    auto doc = kInPlace ? parser.parse(json) : parser.parse(json.data(), json.size());
    if (doc.error()) state.SkipWithError(tavro::json::SimdjsonErrorMessage(doc.error()).c_str());
    benchmark::DoNotOptimize(doc);
  }
  Describe(state, json);
}
void BM_Parse(benchmark::State& state) { ParseBare<false>(state); }
void BM_ParseInPlace(benchmark::State& state) { ParseBare<true>(state); }

// The binding alone: records filled from a document parsed beforehand.
void BM_Bind(benchmark::State& state) {
  const std::string& json = QueryAnswer(static_cast<int>(state.range(0)));
  if (auto loaded = tavro::json::LoadSimdjson(); !loaded) state.SkipWithError(loaded.error().Text().c_str());
  simdjson::dom::parser parser;
  auto parsed = parser.parse(json.data(), json.size());
  if (parsed.error()) state.SkipWithError(tavro::json::SimdjsonErrorMessage(parsed.error()).c_str());
  simdjson::dom::element root = parsed.value_unsafe();
  for (auto _ : state) {
    tavro::api::ItemQueryOut out;
    if (!tavro::json::Decode(root, out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
  }
  Describe(state, json);
}

// What a typed call does with the body: parse and bind.
void BM_Decode(benchmark::State& state) {
  const std::string& json = QueryAnswer(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tavro::api::ItemQueryOut out;
    if (!tavro::json::Decode(json, out)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
  }
  Describe(state, json);
}

// The first decode of a process: this program started again for each run,
// told by kFirstDecodeFlag to decode once and print the time and the page
// faults it took.
constexpr std::string_view kFirstDecodeFlag = "--first-decode=";

int DecodeOnce(int rows) {
  const std::string& json = QueryAnswer(rows);
  if (auto loaded = tavro::json::LoadSimdjson(); !loaded) return 1;
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  {
    tavro::api::ItemQueryOut out;
    if (!tavro::json::Decode(json, out)) return 1;
    benchmark::DoNotOptimize(out);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  getrusage(RUSAGE_SELF, &after);
  std::printf("%.9f %ld\n", took.count(), after.ru_minflt - before.ru_minflt);
  return 0;
}

void BM_FirstDecode(benchmark::State& state) {
  std::string command = "'";
  for (char c : std::filesystem::read_symlink("/proc/self/exe").string())
    command += c == '\'' ? std::string("'\\''") : std::string(1, c);
  command += "' " + std::string(kFirstDecodeFlag) + std::to_string(state.range(0));
  double faults = 0;
  for (auto _ : state) {
    FILE* child = popen(command.c_str(), "r");
    double seconds = 0;
    long child_faults = 0;
    const bool read = child && std::fscanf(child, "%lf %ld", &seconds, &child_faults) == 2;
    if ((child && pclose(child) != 0) || !read) {
      state.SkipWithError("the decoding process failed");
      break;
    }
    state.SetIterationTime(seconds);
    faults += static_cast<double>(child_faults);
  }
  state.counters["faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
  state.SetLabel(std::to_string(QueryAnswer(static_cast<int>(state.range(0))).size() / 1024) + " KiB");
}

BENCHMARK(BM_Parse)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ParseInPlace)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Bind)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Decode)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_FirstDecode)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(3)->ComputeStatistics("min", Fastest);

// The console report, then decode over parse for each answer size.
class RatioReporter : public tavro::bench::FastestRunReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("%s\n", tavro::bench::MachineLoad().c_str());
    for (const auto& [rows, by_name] : times_) {
      auto parse = by_name.find("BM_Parse"), bind = by_name.find("BM_Bind"),
           decode = by_name.find("BM_Decode");
      if (parse == by_name.end() || decode == by_name.end()) continue;
      std::printf("%6d rows: decode/parse %.2fx", rows, decode->second / parse->second);
      if (bind != by_name.end()) std::printf("  (bind/parse %.2fx)", bind->second / parse->second);
      if (auto in_place = by_name.find("BM_ParseInPlace"); in_place != by_name.end())
        std::printf("  over a parse in place %.2fx", decode->second / in_place->second);
      if (auto first = by_name.find("BM_FirstDecode"); first != by_name.end())
        std::printf("  first decode of a process %.1f ms, %.1fx a decode", first->second,
                    first->second / decode->second);
      std::printf("\n");
    }
  }

 private:
  void Keep(const Run& r) override {
    tavro::bench::KeepLowest(times_[std::stoi(r.run_name.args)][r.run_name.function_name],
                             r.GetAdjustedRealTime());
  }
  std::map<int, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]).starts_with(kFirstDecodeFlag))
    return DecodeOnce(std::atoi(argv[1] + kFirstDecodeFlag.size()));
  RatioReporter reporter;
  return tavro::bench::RunBenchmarks(argc, argv, reporter);
}
