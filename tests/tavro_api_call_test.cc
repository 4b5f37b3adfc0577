// tavro api through the command tree against the loopback service, which
// serves a small OpenAPI document; and once end to end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/text_io.h"
#include "cli/cli.h"
#include "cmd/tavro/api/call.h"
#include "cmd/tavro/api/commands.h"
#include "cmd/tavro/api/document.h"
#include "cmd/tavro/api/ops.h"
#include "cmd/tavro/env.h"
#include "tests/support/eventually.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_run.h"
#include "tests/support/work_session.h"

namespace tavro::cmd {
namespace {

using namespace std::chrono_literals;
using testing::RecordedRequest;
using testing::Reply;

// Path of the built program, run as its own process by Program, RunningProgram and TerminalRun,
// unlike Run, which drives the command tree in this process.
const std::string kTavro = std::string(TAVRO_BUILD_DIR) + "/tavro";

// Served as /v1/openapi.json in every ApiCommand test. The delete with a numeric operationId and
// the head with none are expected to drop out of the catalogue, so only seven of the nine
// operations are listed. The ItemPatch schema refers to an undefined State and has a property that
// is the bare number 3. other.items.get's body refers to an undefined Missing schema, and its JSON
// description shows Body as null.
constexpr const char* kDoc = R"({
 "openapi": "3.1.0",
 "paths": {
  "/v1/ws/{ws}/items/{code}": {
   "parameters": [{"name": "ws", "in": "path"}],
   "get": {"operationId": "items.get", "summary": "Get an item", "description": "One item & more",
     "parameters": [{"name": "ws", "in": "path", "required": true, "schema": {"type": "string"}},
                    {"name": "code", "in": "path", "required": true, "schema": {"type": "string"}},
                    {"name": "full", "in": "query", "schema": {"type": ["boolean", "null"]}},
                    {"name": "X-Trace", "in": "header", "schema": {"type": "string"}}]},
   "patch": {"operationId": "items.update", "summary": "Change an item",
     "parameters": [{"name": "ws", "in": "path", "required": true, "schema": {"type": "string"}},
                    {"name": "code", "in": "path", "required": true}],
     "requestBody": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/ItemPatch"}}}}}
  },
  "/v1/search": {
   "post": {"operationId": "search", "summary": "Search",
     "requestBody": {"content": {"application/json": {"schema": {"type": "object"}}}}},
   "get": {"operationId": "legacy.search", "summary": "Old search"},
   "put": {"operationId": "research"},
   "delete": {"operationId": 7},
   "head": {"summary": "no id"}
  },
  "/v1/other": {
   "post": {"operationId": "other.items.get",
     "requestBody": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/Missing"}}}}},
   "get": {"operationId": "events", "summary": "Events"}
  }
 },
 "components": {"schemas": {"ItemPatch": {"type": "object", "required": ["title"],
   "properties": {"title": {"type": "string"}, "state": {"$ref": "#/components/schemas/State"},
                  "due": {"type": ["string", "null"]}, "any": {}, "odd": 3}}}}
})";

// Tests that register the document route again after SetUp expect the later reply to be served, as
// EmptyCatalogueAsJSONIsNull and Failures rely on.
class ApiCommand : public testing::SignedInCommandTest {
 protected:
  void SetUp() override {
    SignedInCommandTest::SetUp();
    // Registered after the base SetUp, so that every test starts with the catalogue available from
    // the service.
    service.On("GET", "/v1/openapi.json", Reply::Json(200, kDoc));
  }

  // Runs `tavro <words>`; the output, or the error's text after "error: ".
  std::string Run(std::vector<std::string> words, std::string input = "") {
    Env env;
    // The root declares the program's global flags json, server and ws, so words such as --json
    // are accepted ahead of the operation's name.
    cli::Command root{
        .name = "tavro",
        .flags = {cli::Flag{.kind = cli::FlagKind::kBool, .name = "json"},
                  cli::Flag{.kind = cli::FlagKind::kString, .name = "server"},
                  cli::Flag{.kind = cli::FlagKind::kString, .name = "ws"}},
        .commands = ApiCommands(env),
    };
    // cli::Run takes the whole argument list, program name included, so callers pass only what
    // follows "tavro api".
    words.insert(words.begin(), {"tavro", "api"});
    // Feeds "-d -", which reads the data from standard input.
    io::StringReader in(input);
    io::StringWriter out, err;
    auto r = cli::Run(Context::Background(), root, words, {in, out, err});
    // Anything written before the failure is kept ahead of the error, so each case compares one
    // string.
    if (!r) return out.str() + "error: " + r.error().Text();
    return out.str();
  }

  // Used both as HOME and as the scratch directory of the program's runs.
  std::filesystem::path Home() const {
    return std::filesystem::path(ConfigPath()).parent_path();
  }

  // The environment of the program itself, signed in as the session is.
  std::map<std::string, std::string> ProgramEnv() const {
    // TAVRO_TOKEN is what reaches the service as "Authorization: Bearer tok". PATH and LANG are
    // fixed so the program's runs do not depend on the test's own environment.
    return {{"HOME", Home().string()},
            {"XDG_CONFIG_HOME", std::getenv("XDG_CONFIG_HOME")},
            {"TAVRO_TOKEN", "tok"},
            {"PATH", "/usr/bin:/bin"},
            {"LANG", "C.UTF-8"}};
  }

  // The program itself, as a shell runs it.
  testing::Outcome Program(std::vector<std::string> args) {
    return testing::RunProgram({.program = kTavro,
                                .args = std::move(args),
                                .env = ProgramEnv(),
                                .scratch = Home()});
  }

  // The one request sent besides the document.
  RecordedRequest Call() {
    // Every fetch of the document is filtered out, however many there were, so only the
    // operation's own request remains.
    std::vector<RecordedRequest> calls;
    for (auto& r : service.Requests())
      if (r.path != "/v1/openapi.json") calls.push_back(r);
    // Zero requests or more than one both fail here.
    EXPECT_EQ(calls.size(), 1u);
    // An empty request is returned when none was sent, so the caller's expectations fail on empty
    // fields instead of reading past the end.
    return calls.empty() ? RecordedRequest{} : calls.front();
  }
};

// Operations are sorted by ID, and each column is as wide as its widest entry plus two spaces. For
// example, other.items.get is 15 characters, so the ID column is 17. Paths lose their /v1 prefix
// here, and a missing summary leaves the last column blank.
TEST_F(ApiCommand, ListsTheCatalogue) {
  EXPECT_EQ(Run({}),
            "events           GET /other                   Events\n"
            "items.get        GET /ws/{ws}/items/{code}    Get an item\n"
            "items.update     PATCH /ws/{ws}/items/{code}  Change an item\n"
            "legacy.search    GET /search                  Old search\n"
            "other.items.get  POST /other                  \n"
            "research         PUT /search                  \n"
            "search           POST /search                 Search\n");
}

// The pair after --describe is ignored. Declared parameters come first, in document order, then
// the body's properties sorted by name. A property's type comes from its array of types
// ("string|null"), from the last segment of a $ref ("State"), or is "any" when the schema is empty
// or not an object ("odd": 3).
TEST_F(ApiCommand, DescribesAnOperation) {
  EXPECT_EQ(Run({"items.update", "--describe", "title=x"}),
            "items.update  PATCH /ws/{ws}/items/{code}\n"
            "Change an item\n"
            "  ws     path  string       required\n"
            "  code   path               required\n"
            "  any    body  any          \n"
            "  due    body  string|null  \n"
            "  odd    body  any          \n"
            "  state  body  State        \n"
            "  title  body  string       required\n");
  // An operation with no parameters, no body and no description prints just its heading and its
  // summary.
  EXPECT_EQ(Run({"events", "--describe"}), "events  GET /other\nEvents\n");
  EXPECT_EQ(Run({"items.get", "--describe"}),
            "items.get  GET /ws/{ws}/items/{code}\nGet an item\nOne item & more\n"
            "  ws       path    string  required\n"
            "  code     path    string  required\n"
            "  full     query           \n"
            "  X-Trace  header  string  \n");
  // Describing never calls the operation: only the document is fetched.
  for (const auto& r : service.Requests()) EXPECT_EQ(r.path, "/v1/openapi.json");
}

TEST_F(ApiCommand, JSONOfTheCatalogue) {
  // In JSON the Path keeps its /v1 prefix, empty lists are null, and a body whose $ref leads
  // nowhere is null as well.
  EXPECT_EQ(Run({"--json", "other.items.get", "--describe"}),
            R"({"ID":"other.items.get","Method":"POST","Path":"/v1/other","Summary":"",)"
            R"("Description":"","Params":null,"Body":null,"Required":null})"
            "\n");
  EXPECT_TRUE(Run({"--json", "items.get", "--describe"})
                  .starts_with(R"({"ID":"items.get","Method":"GET","Path":"/v1/ws/{ws}/items/{code}",)"
                               R"("Summary":"Get an item","Description":"One item \u0026 more",)"
                               R"("Params":[{"Name":"ws","In":"path","Required":true,"Type":"string"},)"));
  const std::string update = Run({"--json", "items.update", "--describe"});
  // The body is the resolved schema with its keys sorted. The $ref it holds to State is kept as it
  // stands, and the schema's required list is copied into Required.
  EXPECT_NE(update.find(R"("Body":{"properties":{"any":{},"due":{"type":["string","null"]},"odd":3,)"
                        R"("state":{"$ref":"#/components/schemas/State"},"title":{"type":"string"}},)"
                        R"("required":["title"],"type":"object"},"Required":["title"]})"),
            std::string::npos)
      << update;
}

TEST_F(ApiCommand, EmptyCatalogueAsJSONIsNull) {
  service.On("GET", "/v1/openapi.json", Reply::Json(200, R"({"paths":{}})"));
  // An empty catalogue is null in JSON, not an empty array, and prints nothing as text.
  EXPECT_EQ(Run({"--json"}), "null\n");
  EXPECT_EQ(Run({}), "");
}

// An exact ID wins. Otherwise a name picks the IDs that end in "." followed by the name, so "get"
// matches items.get and other.items.get but not legacy.search, and "earch" matches nothing,
// although research ends in those letters. Matching is case-sensitive.
TEST_F(ApiCommand, NamesPickOperations) {
  const struct {
    const char* name;
    const char* out;
  } cases[] = {
      {"search", "search"},  // exact, though legacy.search ends in .search
      {"update", "items.update"},
      {"get", "error: get is ambiguous: items.get, other.items.get"},
      {"earch", "error: no operation earch (tavro api lists them)"},
      {"Search", "error: no operation Search (tavro api lists them)"},
  };
  for (const auto& c : cases) {
    std::string out = Run({c.name, "--describe"});
    // For the cases that succeed, only the first word of the describe output, the ID, is compared.
    if (!out.starts_with("error:")) out = out.substr(0, out.find(' '));
    EXPECT_EQ(out, c.out) << c.name;
  }
}

TEST_F(ApiCommand, CallFillsPathQueryAndHeaders) {
  service.On("GET", "/v1/ws/acme/items/A/B", Reply::Json(200, R"({"b":[1,{}],"a":"x"})"));
  // The ws path parameter is not given and is filled with acme. The declared header X-Trace stays
  // out of the query, while undeclared pairs join it.
  EXPECT_EQ(Run({"items.get", "code=A/B", "full=true", "X-Trace=1", "extra=a b", "n=10"}),
            "{\n  \"b\": [\n    1,\n    {}\n  ],\n  \"a\": \"x\"\n}\n");
  RecordedRequest r = Call();
  EXPECT_EQ(r.method, "GET");
  // The code A/B is escaped into one path segment, so its slash cannot add one. Query pairs are
  // sorted by name, and the space in "a b" is written as "+".
  EXPECT_EQ(r.target, "/v1/ws/acme/items/A%2FB?extra=a+b&full=true&n=10");
  EXPECT_EQ(r.Header("Accept"), "application/json, text/event-stream");
  EXPECT_EQ(r.Header("Authorization"), "Bearer tok");
  EXPECT_EQ(r.Header("Accept-Language"), "en");
  // With no data to send there is neither a body nor a Content-Type.
  EXPECT_EQ(r.Header("Content-Type"), std::nullopt);
  EXPECT_EQ(r.body, "");
}

TEST_F(ApiCommand, BodiesFromPairsAndData) {
  service.On("PATCH", "/v1/ws/other/items/A-1", Reply{.status = 204});
  service.On("POST", "/v1/search", Reply::Json(200, "not json"));
  service.On("GET", "/v1/search", Reply::Json(200, " \n"));
  const struct {
    std::vector<std::string> words;
    std::string input;
    const char* target;
    const char* body;
    const char* out;
  } cases[] = {
      {{"items.update", "code=A-1", "ws=other", "n=10", "s=\"10\"", "z=007", "t=a b", "t=c"},
       "", "/v1/ws/other/items/A-1", R"({"n":10,"s":"10","t":"c","z":"007"})", ""},
      {{"items.update", "code=A-1", "ws=other", "-d", R"({"title":"x","n":1})", "n=9007199254740993"},
       "", "/v1/ws/other/items/A-1", R"({"n":9007199254740992,"title":"x"})", ""},
      {{"search"}, "", "/v1/search", R"({"ws":"acme"})", "not json"},
      {{"search", "-d", "-"}, "{\"q\":[1, true]}", "/v1/search", R"({"q":[1,true],"ws":"acme"})",
       "not json"},
      {{"search", "-d", "null"}, "", "/v1/search", R"({"ws":"acme"})", "not json"},
      {{"legacy.search", "-d", R"({"q":1})", "q=2", "o={\"b\":1, \"a\":[2]}"}, "",
       R"(/v1/search?o=%7B%22a%22%3A%5B2%5D%2C%22b%22%3A1%7D&q=2&ws=acme)", "", ""},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    EXPECT_EQ(Run(c.words, c.input), c.out) << c.words[0];
    RecordedRequest r = Call();
    EXPECT_EQ(r.target, c.target);
    EXPECT_EQ(r.body, c.body);
    // Content-Type is application/json exactly when a body is sent.
    EXPECT_EQ(r.Header("Content-Type"), *c.body ? std::optional<std::string>("application/json")
                                                : std::nullopt);
  }
}

TEST_F(ApiCommand, DataFromAFile) {
  service.On("POST", "/v1/search", Reply::Json(200, "{}"));
  const std::string path = (std::filesystem::temp_directory_path() / "tavro-api-data.json").string();
  std::ofstream(path) << R"({"q":"file"})";
  // "@" followed by a path reads the data from that file. Once the file is removed, the open error
  // names the path.
  EXPECT_EQ(Run({"search", "-d", "@" + path}), "{}\n");
  EXPECT_EQ(Call().body, R"({"q":"file","ws":"acme"})");
  std::filesystem::remove(path);
  EXPECT_EQ(Run({"search", "-d", "@" + path}),
            "error: open " + path + ": no such file or directory");
}

TEST_F(ApiCommand, Failures) {
  service.On("GET", "/v1/ws/acme/items/A-1",
             Reply::Json(404, R"({"code":"not_found","message":"no such item"})"));
  const struct {
    std::vector<std::string> words;
    const char* out;
  } cases[] = {
      {{"items.get"}, "error: code is required (name=value)"},
      {{"items.get", "code"}, "error: code: expected name=value"},
      {{"items.get", "=x"}, "error: =x: expected name=value"},
      {{"search", "-d", "[1]"}, "error: -d is not a JSON object: json: cannot unmarshal array"},
      {{"search", "-d", "{"}, "error: -d is not a JSON object: "},
      {{"items.get", "code=A-1"}, "error: 404 not_found: no such item"},
  };
  for (const auto& c : cases) {
    std::string out = Run(c.words);
    EXPECT_TRUE(out.starts_with(c.out)) << out;
  }
  service.On("GET", "/v1/openapi.json", Reply::Json(500, R"({"code":"boom","message":"down"})"));
  // A failed fetch of the document is reported in the same form as a failed call.
  EXPECT_EQ(Run({}), "error: 500 boom: down");
  service.On("GET", "/v1/openapi.json", Reply::Json(200, R"({"paths":[]})"));
  // paths must decode as an object, so an array fails the whole catalogue.
  EXPECT_TRUE(Run({}).starts_with("error: json: cannot unmarshal array")) << Run({});
}

TEST_F(ApiCommand, EventStreams) {
  service.On("GET", "/v1/other",
             Reply{.status = 200,
                   .headers = {{"Content-Type", "text/event-stream; charset=utf-8"}},
                   .body = "data: {\"a\":1}\n\ndata: 2\n\n",
                   .pieces = {"data: {\"a\":1}\n\n", "data: 2\n\n"}});
  // An event stream is copied through raw, not indented as JSON.
  EXPECT_EQ(Run({"events"}), "data: {\"a\":1}\n\ndata: 2\n\n");
  service.On("GET", "/v1/other",
             Reply{.status = 201,
                   .headers = {{"Content-Type", "text/event-stream"}},
                   .body = "data: 1\n\n"});
  // Any success status counts, not only 200.
  EXPECT_EQ(Run({"events"}), "data: 1\n\n");
  // A media type that only begins with an event stream's is another: the
  // answer is read whole and shown as one, its JSON indented.
  service.On("GET", "/v1/other",
             Reply{.status = 200,
                   .headers = {{"Content-Type", "text/event-streams"}},
                   .body = "{\"a\":1}"});
  EXPECT_EQ(Run({"events"}), "{\n  \"a\": 1\n}\n");
}

// An event stream is handed on as it arrives, its media type written in
// any case, as media types compare: read whole, one that never ends would
// show nothing and end as an answer too large.
TEST_F(ApiCommand, EventsReachAPipeAsTheyArriveWhateverTheCaseOfTheirType) {
  for (const char* type :
       {"text/event-stream", "Text/Event-Stream", "TEXT/EVENT-STREAM ; charset=UTF-8"}) {
    // Matching of the media type ignores case, and parameters after ";" are dropped.
    SCOPED_TRACE(type);
    service.On("GET", "/v1/other", Reply{.status = 200,
                                         .headers = {{"Content-Type", type}},
                                         .body = "data: 1\n\ndata: 2\n\n",
                                         .pieces = {"data: 1\n\n", "data: 2\n\n"},
                                         .piece_delay = std::chrono::hours(1)});
    testing::RunningProgram tavro(
        {.program = kTavro, .args = {"api", "events"}, .env = ProgramEnv(), .scratch = Home()});
    EXPECT_EQ(tavro.ReadLine(), "data: 1");
    EXPECT_EQ(tavro.ReadLine(), "");
  }
}

// On a terminal a streamed answer is shown neutralised as it arrives; a
// character or a line end that the end of one read cuts in two waits for
// the rest of it instead of showing as two broken halves.
TEST_F(ApiCommand, AStreamReadAByteAtATimeShowsWholeOnATerminal) {
  // Each character after "caf" takes a different number of bytes, two to four, and the body ends
  // in CR LF pairs. One byte is sent per piece, so reads are likely to end inside a character.
  const std::string body = "data: caf\u00e9 \u20ac \U0001F600 \u00f1\r\n\r\n";
  std::vector<std::string> bytes;
  for (char c : body) bytes.emplace_back(1, c);
  service.On("GET", "/v1/other", Reply{.status = 200,
                                       .headers = {{"Content-Type", "text/event-stream"}},
                                       .body = body,
                                       .pieces = bytes,
                                       .piece_delay = 5ms});
  testing::TerminalRun tavro(kTavro, {"api", "events"}, ProgramEnv());
  // Reads the screen until the program exits.
  const std::string screen = tavro.Screen(/*to_end=*/true);
  EXPECT_EQ(tavro.Wait(), 0) << screen;
  // The terminal turns each line end into a carriage return and a line end.
  EXPECT_EQ(screen, "data: caf\u00e9 \u20ac \U0001F600 \u00f1\r\n\r\n");
}

// Keeping a cut character back keeps nothing else: each event is on the
// terminal while the next has yet to come.
TEST_F(ApiCommand, EventsReachATerminalAsTheyArrive) {
  service.On("GET", "/v1/other", Reply{.status = 200,
                                       .headers = {{"Content-Type", "text/event-stream"}},
                                       .body = "data: \u00e9\n\ndata: 2\n\n",
                                       .pieces = {"data: \u00e9\n\n", "data: 2\n\n"},
                                       .piece_delay = std::chrono::hours(1)});
  testing::TerminalRun tavro(kTavro, {"api", "events"}, ProgramEnv());
  // Eventually polls until the first event, whose é is its last character before the blank line,
  // shows in full while the second piece is still held back.
  EXPECT_TRUE(testing::Eventually([&] { return tavro.Screen() == "data: \u00e9\r\n\r\n"; }))
      << tavro.Screen();
}

TEST(ApiCatalogue, SchemaTypes) {
  json::Value::Object list{{"type", json::Value::Array{"a", 1.5, true}}};
  json::Value::Object ref{{"$ref", "Local"}};
  // The entries of an array of types are joined with "|", whatever their JSON kind. A $ref without
  // a slash is returned as it stands, and a null schema reads "any".
  EXPECT_EQ(SchemaType(&list), "a|1.5|true");
  EXPECT_EQ(SchemaType(&ref), "Local");
  EXPECT_EQ(SchemaType(nullptr), "any");
  EXPECT_EQ(Mark(true), "required");
  EXPECT_EQ(Mark(false), "");
}

TEST(ApiCatalogue, LeavesOutWhatDoesNotDecode) {
  // "PATHS" is read as paths. Operation a is dropped because its parameters form an object, not an
  // array.
  auto ops = ParseOps(R"({"PATHS":{"/v1/x":{"get":{"operationId":"a","parameters":{}},
    "put":{"operationId":"b","parameters":[{"$ref":"#/p"}]},
    "post":{"operationId":"c","requestBody":{"content":{"text/plain":{"schema":{}}}}}}}})");
  ASSERT_TRUE(ops) << ops.error().Text();
  ASSERT_EQ(ops->size(), 2u);
  // The remaining operations come out sorted by ID.
  EXPECT_EQ((*ops)[0].ID, "b");
  ASSERT_EQ((*ops)[0].Params.size(), 1u);
  // The unresolved "#/p" leaves a parameter with an empty name, not an error.
  EXPECT_EQ((*ops)[0].Params[0].Name, "");
  // c is kept but has no Body, since its only content type is text/plain.
  EXPECT_FALSE((*ops)[1].Body);
}

TEST(ApiCatalogue, ReferencesThatLeadNowhere) {
  // Covers a reference to itself, a missing target, a reference into another file, and a parameter
  // whose schema is missing. None of them stops parsing or makes it fail.
  auto ops = ParseOps(R"({"paths":{"/v1/x":{"get":{"operationId":"a","parameters":[
      {"$ref":"#/components/parameters/loop"},{"$ref":"#/components/parameters/none"},
      {"$ref":"other.json#/p"},{"$ref":"#/components/parameters/typed"}],
      "requestBody":{"$ref":"#/components/requestBodies/loop"}}}},
    "components":{"parameters":{"loop":{"$ref":"#/components/parameters/loop"},
      "typed":{"name":"t","in":"query","schema":{"$ref":"#/components/schemas/Missing"}}},
      "requestBodies":{"loop":{"$ref":"#/components/requestBodies/loop"}}}})");
  ASSERT_TRUE(ops) << ops.error().Text();
  ASSERT_EQ(ops->size(), 1u);
  const ApiOp& op = ops->front();
  ASSERT_EQ(op.Params.size(), 4u);
  // The first three parameters resolve to nothing and keep empty names.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(op.Params[i].Name, "") << i;
  EXPECT_EQ(op.Params[3].Name, "t");
  // The typed parameter resolves but its schema does not, so its type stays empty.
  EXPECT_EQ(op.Params[3].Type, "");
  EXPECT_FALSE(op.Body);
}

// Every byte of the document is read, even where the catalogue takes nothing.
TEST(ApiCatalogue, MalformedAnywhereFails) {
  // 3 << 20 bytes is 3 MiB. It shows that parsing checks the parts the catalogue skips, however
  // large they are, while size alone does not fail.
  const std::string big(std::size_t{3} << 20, 'x');
  for (const std::string& doc :
       {std::string(R"({"paths":{},"info":{"x":[1,2}})"),
        std::string(R"({"components":{"examples":{"a":tru}},"paths":{}})"),
        std::string(R"({"components":{"schemas":{"A":{"type":"object",}}},"paths":{}})"),
        std::string(R"({"paths":{"/x":{"get":{"operationId":"a"},}}})"),
        std::string(R"({"paths":{}} x)"), std::string(R"({"paths":{}, "x":})"),
        R"({"paths":{},"x-big":{"a":")" + big + R"(","b":[1,]}})",
        R"({"paths":{},"x-big":[")" + big + R"(",{"b":01}]})"}) {
    auto ops = ParseOps(doc);
    ASSERT_FALSE(ops) << doc.substr(0, 80);
    EXPECT_TRUE(ops.error().Text().starts_with("json: ")) << ops.error().Text();
  }
  // A document of only whitespace fails with "EOF", without the "json: " prefix.
  EXPECT_EQ(ParseOps("  ").error().Text(), "EOF");
  EXPECT_TRUE(ParseOps(R"({"paths":{},"x-big":{"a":")" + big + R"("}})"));
}

// Parameters, their schemas and request bodies given by reference, as most
// real documents write them.
constexpr const char* kRefDoc = R"({
 "paths": {
  "/v1/ws/{ws}/items/{code}": {
   "get": {"operationId": "ref.get", "summary": "By reference",
     "parameters": [{"$ref": "#/components/parameters/ws"}, {"$ref": "#/components/parameters/code"},
                    {"$ref": "#/components/parameters/state"}]},
   "put": {"operationId": "ref.put", "summary": "Put by reference",
     "parameters": [{"$ref": "#/components/parameters/ws"}, {"$ref": "#/components/parameters/code"}],
     "requestBody": {"$ref": "#/components/requestBodies/Item"}}
  }
 },
 "components": {
  "parameters": {
   "ws": {"name": "ws", "in": "path", "required": true, "schema": {"type": "string"}},
   "code": {"$ref": "#/components/parameters/code~1chain"},
   "code/chain": {"name": "code", "in": "path", "required": true,
                  "schema": {"$ref": "#/components/schemas/Code"}},
   "state": {"name": "state", "in": "query", "schema": {"type": "string"}}
  },
  "requestBodies": {"Item": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/Item"}}}}},
  "schemas": {"Code": {"type": "string"},
              "Item": {"type": "object", "required": ["title"], "properties": {"title": {"type": "string"}}}}
 }
})";

TEST_F(ApiCommand, ReferencedParametersAndBodies) {
  service.On("GET", "/v1/openapi.json", Reply::Json(200, kRefDoc));
  // code goes through code and then "code~1chain", where ~1 stands for "/" in a JSON pointer, to
  // "code/chain", whose schema refers to Code, a string.
  EXPECT_EQ(Run({"ref.get", "--describe"}),
            "ref.get  GET /ws/{ws}/items/{code}\n"
            "By reference\n"
            "  ws     path   string  required\n"
            "  code   path   string  required\n"
            "  state  query  string  \n");
  // The body comes from requestBodies/Item, then schemas/Item.
  EXPECT_EQ(Run({"ref.put", "--describe"}),
            "ref.put  PUT /ws/{ws}/items/{code}\n"
            "Put by reference\n"
            "  ws     path  string  required\n"
            "  code   path  string  required\n"
            "  title  body  string  required\n");

  service.On("GET", "/v1/ws/acme/items/A-1", Reply::Json(200, "{}"));
  service.ClearRequests();
  EXPECT_EQ(Run({"ref.get", "code=A-1", "state=open"}), "{}\n");
  EXPECT_EQ(Call().target, "/v1/ws/acme/items/A-1?state=open");
  service.On("PUT", "/v1/ws/acme/items/A-1", Reply{.status = 204});
  service.ClearRequests();
  EXPECT_EQ(Run({"ref.put", "code=A-1", "title=x"}), "");
  // ws is a path parameter here, so it fills the path and is not added to the body.
  EXPECT_EQ(Call().body, R"({"title":"x"})");
  EXPECT_EQ(Run({"ref.put", "title=x"}), "error: code is required (name=value)");
}

// A document may be hostile: no path of it takes the call, and the token,
// to another server.
TEST_F(ApiCommand, CallsStayOnTheServer) {
  // Every path of the document aims at this second service, which must end the test with no
  // requests.
  testing::FakeService other;
  const std::string elsewhere = "127.0.0.1:" + std::to_string(other.Port());
  service.On("GET", "/v1/openapi.json",
             Reply::Json(200, R"({"paths": {
                 "@)" + elsewhere + R"(/x": {"get": {"operationId": "at"}},
                 "/@)" + elsewhere + R"(/x": {"get": {"operationId": "slash.at"}},
                 "//)" + elsewhere + R"(/x": {"get": {"operationId": "double.slash"}},
                 "/v1/a/{id}": {"delete": {"operationId": "del",
                   "parameters": [{"name": "id", "in": "path", "required": true}]}}}})"));
  // Answers every request that has no reply registered, so the calls below succeed without one
  // each.
  service.Fallback([](const RecordedRequest&) { return Reply{.status = 204}; });

  // A path that does not begin with "/" is refused before anything is sent.
  EXPECT_EQ(Run({"at"}), "error: at: the path @" + elsewhere + "/x does not begin with \"/\"");
  for (const char* name : {"slash.at", "double.slash"}) {
    service.ClearRequests();
    EXPECT_EQ(Run({name}), "") << name;
    const RecordedRequest r = Call();
    // A leading "/@host" or "//host" still goes to the signed-in service, with the token, as a
    // path on it.
    EXPECT_TRUE(r.target.ends_with(elsewhere + "/x?ws=acme")) << r.target;
    EXPECT_EQ(r.Header("Authorization"), "Bearer tok");
  }
  // An empty value, ".", "..", and the JSON string "." are refused before the call, since as a
  // segment they would empty the path or climb it. "..." is allowed.
  for (const char* value : {"id=", "id=.", "id=..", "id=\".\""}) {
    service.ClearRequests();
    EXPECT_TRUE(Run({"del", value}).starts_with("error: id=")) << value;
    EXPECT_EQ(service.RequestCount(), 1u) << value;  // the document alone
  }
  service.ClearRequests();
  EXPECT_EQ(Run({"del", "id=..."}), "");
  EXPECT_EQ(Call().target, "/v1/a/...?ws=acme");
  EXPECT_EQ(other.RequestCount(), 0u);
}

// The program itself, as a shell runs it.
TEST_F(ApiCommand, EndToEnd) {
  service.On("GET", "/v1/ws/acme/items/A-1", Reply::Json(200, R"({"code":"A-1"})"));
  auto run = [&](std::vector<std::string> args) { return Program(std::move(args)); };
  // "update" picks items.update by its suffix in the built program as well.
  testing::Outcome got = run({"api", "update", "code=A-1", "--describe"});
  EXPECT_EQ(got.status, 0) << got.err;
  EXPECT_TRUE(got.out.starts_with("items.update  PATCH /ws/{ws}/items/{code}\n")) << got.out;
  got = run({"api", "items.get", "code=A-1"});
  EXPECT_EQ(got.out, "{\n  \"code\": \"A-1\"\n}\n");
  got = run({"api", "nothing"});
  EXPECT_EQ(got.status, 1);
  // Errors go to standard error with a line end, and the exit status is 1.
  EXPECT_EQ(got.err, "error: no operation nothing (tavro api lists them)\n");
}

// A document whose names hold what a path, a query or a line would read as
// their own syntax.
constexpr const char* kHostileDoc = R"({"paths": {
  "/v1/ws/{ws}/u/{a?b#c d}": {"get": {"operationId": "odd.name", "parameters": [
    {"name": "ws", "in": "path", "required": true}, {"name": "a?b#c d", "in": "path"}]}},
  "/v1/ws/{ws}/v/{a}b?c}/{x/y}": {"get": {"operationId": "odd.brace", "parameters": [
    {"name": "ws", "in": "path", "required": true}, {"name": "a}b?c", "in": "path"},
    {"name": "x/y", "in": "path"}]}},
  "/v1/ws/{ws}/w/{q?r#s}/{id}": {"get": {"operationId": "odd.undeclared", "parameters": [
    {"name": "ws", "in": "path", "required": true}, {"name": "id", "in": "path"}]}},
  "/v1/need": {"get": {"operationId": "need", "parameters": [
    {"name": "line\nfeed\tand tab", "in": "query", "required": true}]}},
  "/v1/dot/{i\nd}": {"get": {"operationId": "dot", "parameters": [
    {"name": "i\nd", "in": "path", "required": true}]}},
  "/v1/one": {"get": {"operationId": "one\nx.twin"}},
  "/v1/two": {"get": {"operationId": "two\ty.twin"}},
  "x\ny": {"get": {"operationId": "bad\npath"}}
}})";

TEST_F(ApiCommand, PlaceholdersLeftInThePathStayOneSegment) {
  service.On("GET", "/v1/openapi.json", Reply::Json(200, kHostileDoc));
  service.Fallback([](const RecordedRequest&) { return Reply{.status = 204}; });
  const struct {
    std::vector<std::string> args;
    const char* target;
  } cases[] = {
      {{"api", "odd.name"}, "/v1/ws/acme/u/%7Ba%3Fb%23c%20d%7D"},
      {{"api", "odd.name", "a?b#c d=x?y"}, "/v1/ws/acme/u/x%3Fy"},
      {{"api", "odd.brace"}, "/v1/ws/acme/v/%7Ba%7Db%3Fc%7D/%7Bx%2Fy%7D"},
      {{"api", "odd.brace", "x/y=1"}, "/v1/ws/acme/v/%7Ba%7Db%3Fc%7D/1"},
      {{"api", "odd.undeclared", "id=7"}, "/v1/ws/acme/w/%7Bq%3Fr%23s%7D/7"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    testing::Outcome got = Program(c.args);
    EXPECT_EQ(got.status, 0) << got.err;
    // args[1] is the operation's name.
    EXPECT_EQ(Call().target, c.target) << c.args[1];
  }
}

TEST_F(ApiCommand, NamesFromTheDocumentStayOnTheErrorLine) {
  service.On("GET", "/v1/openapi.json", Reply::Json(200, kHostileDoc));
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"api", "need"}, "error: line feed and tab is required (name=value)\n"},
      {{"api", "twin"}, "error: twin is ambiguous: one x.twin, two y.twin\n"},
      {{"api", "dot", "i\nd=.."}, "error: i d=..: a path value cannot be empty, \".\" or \"..\"\n"},
      {{"api", "bad\npath"}, "error: bad path: the path x y does not begin with \"/\"\n"},
  };
  for (const auto& c : cases) {
    service.ClearRequests();
    testing::Outcome got = Program(c.args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(got.out, "");
    // Every case fails before calling anything, so only the document was fetched.
    EXPECT_EQ(service.RequestCount(), 1u) << got.err;  // the document alone
  }
}

}  // namespace
}  // namespace tavro::cmd
