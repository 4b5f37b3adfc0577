// The generic caller on a service document of real size: 1,223 operations in
// some 13 MB, written the way large OpenAPI documents are (parameters and
// bodies by reference, every answer with an example). BM_ParseOps builds the
// catalogue in process; BM_TavroApiList runs the real `tavro api` listing
// against a loopback server and reports its wall time and peak memory
// (peak_rss_MB, beside doc_MB); the goals are 0.1 s and three times the
// document's size.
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

#include "api/text_io.h"
#include "cmd/tavro/api_ops.h"
#include "tests/support/raw_server.h"

extern char** environ;

namespace {

constexpr int kResources = 244;  // five operations each, and three more
constexpr int kExampleRows = 25;  // rows in each list answer's example
constexpr int kVariants = 3;      // copies of each property in a schema

std::string Name(int k) { return "Thing" + std::to_string(k); }

// A schema of a dozen properties, some by reference, all described.
void AppendSchema(std::string& out, int k, bool input) {
  out += '"' + Name(k) + (input ? "Input" : "") + R"(":{"type":"object","description":"A )" +
         Name(k) + R"( as the service keeps it, with its owner, state and history.",)" +
         R"("required":["title","state"],"properties":{)";
  static const char* const kProps[][2] = {
      {"title", R"("type":"string","maxLength":500)"},
      {"description", R"("type":["string","null"])"},
      {"state", R"("$ref":"#/components/schemas/State")"},
      {"ownerId", R"("type":["integer","null"],"format":"int64")"},
      {"due", R"("type":["string","null"],"format":"date")"},
      {"priority", R"("type":"string","enum":["none","low","medium","high","urgent"])"},
      {"labels", R"("type":"array","items":{"$ref":"#/components/schemas/Label"})"},
      {"createdAt", R"("type":"string","format":"date-time")"},
      {"updatedAt", R"("type":"string","format":"date-time")"},
      {"attr", R"("type":"object","additionalProperties":true)"},
      {"order", R"("type":"string")"},
      {"isPrivate", R"("type":"boolean")"},
  };
  // Each property also in a few variants, as records that grew over the
  // years have them.
  for (int variant = 0; variant < kVariants; ++variant) {
    for (const auto& [name, schema] : kProps) {
      if (out.back() != '{') out += ',';
      out += '"' + std::string(name) + (variant ? std::to_string(variant) : "") + "\":{" + schema +
             R"(,"description":"The )" + name + " of the " + Name(k) +
             R"(. Set by the service when the record is made and changed by the operations that )"
             R"(say so; a member without the right to see it gets null. Older clients may still )"
             R"(send the field under its former name, which the service reads the same way.","deprecated":false,"readOnly":false})";
    }
  }
  out += "}}";
}

void AppendExampleRow(std::string& out, int k, int i) {
  out += R"({"id":)" + std::to_string(9000 + i) + R"(,"code":"R)" + std::to_string(k) + "-" +
         std::to_string(i) + R"(","title":"Login fails after the SSO redirect on screen )" +
         std::to_string(i) +
         R"(","description":"Steps: open the app, sign in through SSO, come back; the screen stays blank.",)"
         R"("state":{"id":29,"name":"In progress","category":"in_progress","color":"#f5a524"},)"
         R"("ownerId":21,"due":"2024-04-12","priority":"high","labels":[{"id":3,"name":"bug",)"
         R"("color":"#e5484d"},{"id":4,"name":"ios","color":"#3e63dd"}],)"
         R"("createdAt":"2024-03-18T09:12:44.12Z","updatedAt":"2024-03-20T14:05:09.000123Z",)"
         R"("attr":{"severity":"S2","points":3},"order":"a)" +
         std::to_string(i) + R"(","isPrivate":false})";
}

std::string Answer(const std::string& schema, const std::string& example) {
  return R"({"description":"The answer.","content":{"application/json":{"schema":)" + schema +
         R"(,"example":)" + example + "}}}";
}

std::string Errors() {
  std::string out;
  for (const char* code : {"400", "401", "403", "404", "409", "422", "500"})
    out += ",\"" + std::string(code) +
           R"(":{"description":"A failure.","content":{"application/json":{"schema":{"$ref":"#/components/schemas/Error"},)"
           R"("example":{"code":"invalid","message":"The request cannot be carried out as sent.","data":{"field":"title","why":"too long"}}}}})";
  return out;
}

void AppendOp(std::string& out, int k, const std::string& verb, const std::string& method,
              bool item, bool body, const std::string& answer) {
  out += '"' + method + R"(":{"operationId":"r)" + std::to_string(k) + "." + verb + Name(k) +
         R"(","summary":")" + verb + " a " + Name(k) + R"(","description":")" + verb + " a " +
         Name(k) +
         R"( of the workspace. Needs the member role or more; a guest sees only what is shared with them. The answer carries the record as it is after the change.","tags":[")" +
         Name(k) + R"("],"parameters":[{"$ref":"#/components/parameters/ws"})";
  if (item) out += R"(,{"$ref":"#/components/parameters/code"})";
  else out += R"(,{"$ref":"#/components/parameters/limit"},{"$ref":"#/components/parameters/offset"},{"name":"q","in":"query","description":"Text to search for.","schema":{"type":"string"}})";
  out += ']';
  if (body)
    out += R"(,"requestBody":{"required":true,"content":{"application/json":{"schema":{"$ref":"#/components/schemas/)" +
           Name(k) + R"(Input"}}}})";
  out += R"(,"responses":{"200":)" + answer + Errors() + "}}";
}

// The document, generated once.
const std::string& Document() {
  static const std::string doc = [] {
    std::string out = R"({"openapi":"3.1.0","info":{"title":"Service","version":"1"},"paths":{)";
    for (int k = 0; k < kResources; ++k) {
      const std::string ref = R"({"$ref":"#/components/schemas/)" + Name(k) + R"("})";
      std::string row, rows = "[";
      AppendExampleRow(row, k, 1);
      for (int i = 0; i < kExampleRows; ++i) {
        if (i) rows += ',';
        AppendExampleRow(rows, k, i);
      }
      rows += ']';
      const std::string one = Answer(ref, row);
      const std::string list = Answer(R"({"type":"array","items":)" + ref + "}", rows);
      if (k) out += ',';
      out += R"("/v1/ws/{ws}/r)" + std::to_string(k) + R"(":{"parameters":[{"$ref":"#/components/parameters/ws"}],)";
      AppendOp(out, k, "list", "get", false, false, list);
      out += ',';
      AppendOp(out, k, "create", "post", false, true, one);
      out += R"(},"/v1/ws/{ws}/r)" + std::to_string(k) + R"(/{code}":{)";
      AppendOp(out, k, "get", "get", true, false, one);
      out += ',';
      AppendOp(out, k, "update", "patch", true, true, one);
      out += ',';
      AppendOp(out, k, "delete", "delete", true, false, one);
      out += '}';
    }
    out += R"(,"/v1/system/version":{"get":{"operationId":"system.version","summary":"Version","responses":{}}},)"
           R"("/v1/system/health":{"get":{"operationId":"system.health","summary":"Health","responses":{}},)"
           R"("head":{"operationId":"system.ping","summary":"Ping","responses":{}}}},)";
    out += R"("components":{"parameters":{)"
           R"("ws":{"name":"ws","in":"path","required":true,"description":"The workspace's slug.","schema":{"type":"string"}},)"
           R"("code":{"name":"code","in":"path","required":true,"description":"The record's code.","schema":{"type":"string"}},)"
           R"("limit":{"name":"limit","in":"query","description":"At most this many.","schema":{"type":"integer"}},)"
           R"("offset":{"name":"offset","in":"query","description":"Skip this many.","schema":{"type":"integer"}}},)"
           R"("responses":{"Error":{"description":"A failure.","content":{"application/json":{"schema":{"$ref":"#/components/schemas/Error"}}}}},)"
           R"("schemas":{"Error":{"type":"object","properties":{"code":{"type":"string"},"message":{"type":"string"}}},)"
           R"("State":{"type":"object","properties":{"id":{"type":"integer"},"name":{"type":"string"}}},)"
           R"("Label":{"type":"object","properties":{"id":{"type":"integer"},"name":{"type":"string"}}})";
    for (int k = 0; k < kResources; ++k) {
      out += ',';
      AppendSchema(out, k, false);
      out += ',';
      AppendSchema(out, k, true);
    }
    out += "}}}";
    return out;
  }();
  return doc;
}

double MB(double bytes) { return bytes / (1 << 20); }

class Discard : public tavro::io::Writer {
 protected:
  void Append(std::string_view) override {}
};

void BM_ParseOps(benchmark::State& state) {
  const std::string& doc = Document();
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
  const std::string& doc = Document();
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
  }
  std::filesystem::remove_all(home);
  state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024;
  state.counters["doc_MB"] = MB(static_cast<double>(doc.size()));
}

BENCHMARK(BM_ParseOps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavroApiList)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
