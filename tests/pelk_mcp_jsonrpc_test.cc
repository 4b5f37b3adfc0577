// The local MCP server's framing and answers: one JSON-RPC message per line
// in, one answer per request out, errors with the protocol's codes; tool
// calls run beside the reading, a few at once, and can be cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pelk/call_pool.h"
#include "pelk/jsonrpc.h"
#include "pelk/mcp_server.h"
#include "pelk/request_id.h"
#include "tests/support/line_pipe.h"
#include "tests/support/eventually.h"

namespace tavro::mcp {
namespace {

const char kEcho[] =
    R"({"name":"echo","description":"says it back","inputSchema":{"type":"object"}})";

Server EchoServer() {
  Server server({"tavro", "abc123"}, "use the tools");
  EXPECT_TRUE(server
                  .AddTool(kEcho,
                           [](const Context&, std::string_view name,
                              std::string_view args) -> Result<std::string> {
                             if (args == R"({"fail":true})") return Fail("it broke");
                             if (args == R"({"rpc":true})")
                               return Fail(MakeRpcError(-32001, "remote said no", R"({"x":1})"));
                             return R"({"content":[{"type":"text","text":")" + std::string(name) +
                                    " " + std::string(args) + R"("}]})";
                           })
                  .has_value());
  return server;
}

struct Case {
  std::string in;
  std::string out;  // empty: no answer
};

TEST(McpServer, AnswersEachMessage) {
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"c","version":"1"}}})",
       R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-03-26","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"tavro","version":"abc123"},"instructions":"use the tools"}})"},
      // An unknown version is answered with the newest one spoken here.
      {R"({"jsonrpc":"2.0","id":"a","method":"initialize","params":{"protocolVersion":"1999-01-01"}})",
       R"({"jsonrpc":"2.0","id":"a","result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"tavro","version":"abc123"},"instructions":"use the tools"}})"},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
      {R"({"jsonrpc":"2.0","method":"notifications/whatever","params":{}})", ""},
      {R"({"jsonrpc":"2.0","id":7,"result":{}})", ""},
      {R"({"jsonrpc":"2.0","id":2,"method":"ping"})", R"({"jsonrpc":"2.0","id":2,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})",
       R"({"jsonrpc":"2.0","id":3,"result":{"tools":[)" + std::string(kEcho) + "]}}"},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"echo","arguments":{"b":2,"a":1.50}}})",
       R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"echo {"b":2,"a":1.50}"}]}})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"echo"}})",
       R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"echo "}]}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"nope"}})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"unknown tool \"nope\""}})"},
      {R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"echo","arguments":{"fail":true}}})",
       R"({"jsonrpc":"2.0","id":8,"error":{"code":-32603,"message":"it broke"}})"},
      {R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"echo","arguments":{"rpc":true}}})",
       R"({"jsonrpc":"2.0","id":9,"error":{"code":-32001,"message":"remote said no","data":{"x":1}}})"},
      {R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"echo","arguments":[1]}})",
       R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"tool arguments must be an object"}})"},
      {R"({"jsonrpc":"2.0","id":11,"method":"tools/call"})",
       R"({"jsonrpc":"2.0","id":11,"error":{"code":-32602,"message":"tools/call needs an object of parameters"}})"},
      {R"({"jsonrpc":"2.0","id":12,"method":"resources/list"})",
       R"({"jsonrpc":"2.0","id":12,"error":{"code":-32601,"message":"Method not found: resources/list"}})"},
      // Malformed messages.
      {R"({"jsonrpc":"2.0","id":1,"method":)",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {"not json",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"id":13,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":13,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"1.0","id":"x","method":"ping"})",
       R"({"jsonrpc":"2.0","id":"x","error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":14,"method":5})",
       R"({"jsonrpc":"2.0","id":14,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0","id":15,"method":"ping","params":3})",
       R"({"jsonrpc":"2.0","id":15,"error":{"code":-32600,"message":"Invalid Request"}})"},
      {R"({"jsonrpc":"2.0"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
  };
  Server server = EchoServer();
  for (const auto& c : cases) {
    auto answer = server.Answer(Context::Background(), c.in);
    EXPECT_EQ(answer.value_or(""), c.out) << c.in;
  }
}

TEST(McpServer, RefusesToolsItCannotOffer) {
  Server server({"tavro", ""}, "");
  auto none = [](const Context&, std::string_view, std::string_view) -> Result<std::string> {
    return "{}";
  };
  EXPECT_FALSE(server.AddTool(R"({"name":"a"})", none));
  EXPECT_FALSE(server.AddTool(R"({"name":"a","inputSchema":{"type":"string"}})", none));
  EXPECT_FALSE(
      server.AddTool(R"({"name":"a","inputSchema":{"type":"object"},"outputSchema":true})", none));
  EXPECT_FALSE(server.AddTool(R"({"inputSchema":{"type":"object"}})", none));
  EXPECT_FALSE(server.AddTool("[", none));
  EXPECT_TRUE(server.AddTool(R"({"name":"b","inputSchema":{"type":"object"}})", none));
  // The version is part of the handshake even when there is none to give.
  EXPECT_EQ(
      server.Answer(Context::Background(), R"({"jsonrpc":"2.0","id":0,"method":"initialize"})"),
      R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"tavro","version":""}}})");
  EXPECT_EQ(
      server.Answer(Context::Background(), R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"),
      R"({"jsonrpc":"2.0","id":1,"result":{"tools":[{"name":"b","inputSchema":{"type":"object"}}]}})");
}

TEST(McpServer, RunAnswersLineByLineUntilTheInputEnds) {
  Server server = EchoServer();
  io::StringReader in(
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\r\n"
      "\n   \n"
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}");
  io::StringWriter out;
  EXPECT_TRUE(server.Run(Context::Background(), in, out));
  EXPECT_EQ(out.str(),
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n"
            "{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{}}\n");
}

TEST(McpServer, RunStopsWhenTheContextEnds) {
  Server server = EchoServer();
  io::StringReader in("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
  io::StringWriter out;
  auto c = WithCancel(Context::Background());
  c.cancel();
  auto st = server.Run(c.ctx, in, out);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Is(Canceled()));
  EXPECT_EQ(out.str(), "");
}

// A tool whose calls wait until they are let go or cancelled, counting how
// many wait at once.
class WaitingTool {
 public:
  ToolHandler Handler() {
    return [this](const Context& ctx, std::string_view, std::string_view) -> Result<std::string> {
      if (!Wait(ctx)) return Fail(*ctx.Err());
      return R"({"content":[]})";
    };
  }
  // One call's wait: until it is let go or `ctx` ends, at most the pipes'
  // patience so that a test that never lets it go still ends; false, and
  // counted as cancelled, when `ctx` ended.
  bool Wait(const Context& ctx) {
    auto registration = ctx.OnCancel([this] {
      std::lock_guard lock(mu_);
      cv_.notify_all();
    });
    std::unique_lock lock(mu_);
    most_ = std::max(most_, ++running_);
    cv_.notify_all();
    cv_.wait_for(lock, testing::LinePipe::kPatience, [&] { return go_ || ctx.Done(); });
    --running_;
    cv_.notify_all();
    if (!ctx.Done()) return true;
    ++cancelled_;
    return false;
  }
  bool Running(int n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, testing::LinePipe::kPatience, [&] { return running_ == n; });
  }
  void Go() {
    std::lock_guard lock(mu_);
    go_ = true;
    cv_.notify_all();
  }
  // Calls from now on wait again.
  void Hold() {
    std::lock_guard lock(mu_);
    go_ = false;
  }
  int Most() {
    std::lock_guard lock(mu_);
    return most_;
  }
  int Cancelled() {
    std::lock_guard lock(mu_);
    return cancelled_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int running_ = 0, most_ = 0, cancelled_ = 0;
  bool go_ = false;
};

std::string Call(int id) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"tools/call","params":{"name":"wait"}})";
}

TEST(McpServer, RunsAFewCallsAtOnceAndQueuesTheRest) {
  WaitingTool tool;
  Server server({"tavro", ""}, "");
  ASSERT_TRUE(server.AddTool(R"({"name":"wait","inputSchema":{"type":"object"}})", tool.Handler()));
  testing::PipedRun run(
      [&](io::Reader& in, io::Writer& out) { return server.Run(Context::Background(), in, out); });
  const int calls = Server::kMaxCalls + 3;
  for (int i = 1; i <= calls; ++i) ASSERT_TRUE(run.Send(Call(i)));
  ASSERT_TRUE(tool.Running(Server::kMaxCalls));
  ASSERT_TRUE(run.Send(R"({"jsonrpc":"2.0","id":"p","method":"ping"})"));
  EXPECT_EQ(run.Next(), R"({"jsonrpc":"2.0","id":"p","result":{}})");
  tool.Go();
  std::set<std::string> answered;
  for (int i = 1; i <= calls; ++i) {
    auto line = run.Next();
    ASSERT_TRUE(line);
    answered.insert(ReadMessage(*line).id);
  }
  EXPECT_EQ(answered.size(), std::size_t(calls));
  EXPECT_EQ(tool.Most(), int(Server::kMaxCalls));
}

// A call that the client cancels sees its context end and is not answered;
// at the end of input, the calls still running are cancelled after the
// server's end hook has run.
TEST(McpServer, CancelledCallsAreNotAnswered) {
  WaitingTool tool;
  Server server({"tavro", ""}, "");
  ASSERT_TRUE(server.AddTool(R"({"name":"wait","inputSchema":{"type":"object"}})", tool.Handler()));
  std::atomic<int> cancelled_at_end = -1;
  server.OnEnd([&] { cancelled_at_end = tool.Cancelled(); });
  testing::PipedRun run(
      [&](io::Reader& in, io::Writer& out) { return server.Run(Context::Background(), in, out); });
  ASSERT_TRUE(run.Send(Call(1)));
  ASSERT_TRUE(run.Send(Call(2)));
  ASSERT_TRUE(tool.Running(2));
  ASSERT_TRUE(run.Send(
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})"));
  ASSERT_TRUE(tool.Running(1));
  EXPECT_EQ(tool.Cancelled(), 1);
  ASSERT_TRUE(run.Send(R"({"jsonrpc":"2.0","id":3,"method":"ping"})"));
  EXPECT_EQ(run.Next(), R"({"jsonrpc":"2.0","id":3,"result":{}})");
  run.CloseInput();
  auto ended = run.Ended();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(*ended);
  EXPECT_EQ(run.Next(), std::nullopt);
  EXPECT_EQ(cancelled_at_end, 1);
  EXPECT_EQ(tool.Cancelled(), 2);
}

// The number of lines in `text`.
std::size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Text input that tells when it has been read to its end.
class TellingEnd : public io::StringReader {
 public:
  using StringReader::StringReader;
  // Waits, a bounded time, until the reader has met the end.
  bool Ended() {
    return met_end_.wait_for(testing::LinePipe::kPatience) == std::future_status::ready;
  }

 protected:
  bool Fill() override {
    std::call_once(once_, [this] { ended_.set_value(); });
    return false;
  }

 private:
  std::once_flag once_;
  std::promise<void> ended_;
  std::shared_future<void> met_end_ = ended_.get_future().share();
};

// Calls read before the input ended, the queued ones too, are answered when
// they end within the grace.
TEST(McpServer, CallsReadBeforeTheEndOfInputAreStillAnswered) {
  WaitingTool tool;
  Server server({"tavro", ""}, "");
  ASSERT_TRUE(server.AddTool(R"({"name":"wait","inputSchema":{"type":"object"}})", tool.Handler()));
  const int calls = Server::kMaxCalls + 2;
  std::string text;
  for (int i = 1; i <= calls; ++i) text += Call(i) + "\n";
  TellingEnd in(text);
  io::StringWriter out;
  std::thread let_go([&] {
    if (tool.Running(Server::kMaxCalls) && in.Ended()) tool.Go();
  });
  EXPECT_TRUE(server.Run(Context::Background(), in, out));
  let_go.join();
  EXPECT_EQ(Lines(out.str()), std::size_t(calls)) << out.str();
  EXPECT_EQ(tool.Cancelled(), 0);
}

// A call that does not end within the grace is cancelled once it is over,
// and not answered.
TEST(McpServer, ACallOutlastingTheGraceIsCancelled) {
  WaitingTool tool;
  constexpr auto kGrace = std::chrono::milliseconds(50);
  Server server({"tavro", ""}, "", {.end_grace = kGrace});
  ASSERT_TRUE(server.AddTool(R"({"name":"wait","inputSchema":{"type":"object"}})", tool.Handler()));
  io::StringReader in(Call(1) + "\n");
  io::StringWriter out;
  const auto start = std::chrono::steady_clock::now();
  auto run = std::async(std::launch::async, [&] { return server.Run(Context::Background(), in, out); });
  ASSERT_EQ(run.wait_for(testing::LinePipe::kPatience), std::future_status::ready);
  EXPECT_TRUE(run.get());
  EXPECT_GE(std::chrono::steady_clock::now() - start, kGrace);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(tool.Cancelled(), 1);
}

// Collects the text written from several threads.
class LockedWriter : public io::Writer {
 public:
  std::string Text() const {
    std::lock_guard lock(mu_);
    return text_;
  }

 protected:
  void Append(std::string_view text) override {
    std::lock_guard lock(mu_);
    text_ += text;
  }

 private:
  mutable std::mutex mu_;
  std::string text_;
};

// Two open calls with one id, as a careless client sends them: each keeps
// the end of input waiting until it is answered, and each is cancelled when
// serving ends.
TEST(McpCallPool, CallsThatShareAnIdAreEachAwaited) {
  WaitingTool held;
  LockedWriter out;
  CallPool pool(Context::Background(), out, {.running = 4},
                [&](const Context& ctx, std::string_view id, std::string_view params) {
                  if (params == "at-once") return std::string(id) + " at once";
                  held.Wait(ctx);
                  return std::string(id) + " " + std::string(params);
                });
  pool.Start("1", "held");
  pool.Start("1", "at-once");
  ASSERT_TRUE(testing::Eventually([&] { return out.Text() == "1 at once\n"; }));
  // The held call keeps the pool unsettled for the whole grace, and once let
  // go is awaited until its answer is written. A settling that forgot it
  // would return at once, however the threads ran.
  const std::chrono::milliseconds grace(50);
  const Clock::time_point settling = Clock::now();
  pool.Settle(grace);
  EXPECT_GE(Clock::now() - settling, grace);
  EXPECT_EQ(out.Text(), "1 at once\n");
  held.Go();
  pool.Settle(testing::LinePipe::kPatience);
  EXPECT_EQ(out.Text(), "1 at once\n1 held\n");

  held.Hold();
  pool.Start("null", "held");
  pool.Start("null", "held");
  ASSERT_TRUE(held.Running(2));
  pool.Settle(std::chrono::milliseconds(1));
  pool.Stop({});
  EXPECT_EQ(held.Cancelled(), 2);
}

// A cancellation that names no id, or a text that is none, cancels nothing:
// not the call of a null id either, which has no key of its own.
TEST(McpCallPool, ACancelThatNamesNoIdCancelsNothing) {
  WaitingTool held;
  LockedWriter out;
  CallPool pool(Context::Background(), out, {.running = 2},
                [&](const Context& ctx, std::string_view id, std::string_view) {
                  return std::string(id) + (held.Wait(ctx) ? " done" : " cancelled");
                });
  pool.Start("null", "");
  ASSERT_TRUE(held.Running(1));
  for (std::string_view id : {"", "null", "{}", "[1]", "1.5", "x"}) pool.Cancel(id);
  held.Go();
  pool.Settle(testing::LinePipe::kPatience);
  EXPECT_EQ(out.Text(), "null done\n");
  EXPECT_EQ(held.Cancelled(), 0);
}

// A running call that the client cancels is no longer counted once its run
// has ended, neither as a call under way nor by its bytes: the calls after
// it run and wait as if it had never been.
TEST(McpCallPool, ACancelledRunningCallGivesBackItsRoom) {
  WaitingTool held;
  LockedWriter out;
  CallPool pool(Context::Background(), out, {.running = 1, .waiting = 1, .bytes = 4},
                [&](const Context& ctx, std::string_view id, std::string_view) {
                  return std::string(id) + (held.Wait(ctx) ? " done" : " cancelled");
                });
  pool.Start("1", "x");  // 2 bytes
  ASSERT_TRUE(held.Running(1));
  pool.Cancel("1");
  ASSERT_TRUE(held.Running(0));
  // The one worker takes the next call only once it is done with the
  // cancelled one.
  pool.Start("2", "x");
  ASSERT_TRUE(held.Running(1));
  pool.Start("3", "x");  // waits: one call runs, and 4 bytes are held
  held.Go();
  pool.Settle(testing::LinePipe::kPatience);
  EXPECT_EQ(out.Text(), "2 done\n3 done\n");
  EXPECT_EQ(held.Cancelled(), 1);
}

// The pool takes on as many calls and bytes as its limits say, counting a
// call until its run has ended; a call past them is told that the bridge is
// busy, and one dropped while it waits gives its room back. A call holds
// its id, once, and its parameters, so that a long id counts as much as
// long parameters. A call past the bytes alone is told it is too large.
TEST(McpCallPool, ACallPastTheLimitsIsToldTheBridgeIsBusy) {
  WaitingTool held;
  LockedWriter out;
  CallPool pool(Context::Background(), out, {.running = 1, .waiting = 1, .bytes = 16},
                [&](const Context& ctx, std::string_view id, std::string_view) {
                  return std::string(id) + (held.Wait(ctx) ? " done" : " cancelled");
                });
  const std::string busy = R"(,"error":{"code":-32000,"message":"the bridge is busy: )";
  const std::string again = R"(; try again once some are answered"}})";
  const std::string too_many =
      "the calls under way would hold more than 16 bytes of ids and parameters";
  const std::string too_large =
      R"(,"error":{"code":-32001,"message":"the call is too large: its id and parameters come )"
      R"(to more than the 16 bytes that all calls under way may hold"}})";
  pool.Start("1", "12345678");  // 9 bytes
  ASSERT_TRUE(held.Running(1));
  pool.Start("2", "1234567");        // 8: past 16
  pool.Start(R"("a-long-id")", "");  // 11 with no parameters at all: past it too
  pool.Start("2", "123456");         // 7: 16
  pool.Start("3", "1");              // a third call under way
  pool.Start(R"("too-long-id")", "1234");  // 17: past 16 whatever is under way
  pool.Cancel("2");
  pool.Start("4", "123456");  // 7: 16 again
  held.Go();
  pool.Settle(testing::LinePipe::kPatience);
  EXPECT_EQ(out.Text(), R"({"jsonrpc":"2.0","id":2)" + busy + too_many + again + "\n" +
                            R"({"jsonrpc":"2.0","id":"a-long-id")" + busy + too_many + again +
                            "\n" + R"({"jsonrpc":"2.0","id":3)" + busy +
                            "2 calls are under way" + again + "\n" +
                            R"({"jsonrpc":"2.0","id":"too-long-id")" + too_large + "\n" +
                            "1 done\n4 done\n");
}

// A name is named in its first 256 bytes, cut at a character.
TEST(McpServer, NamesAreNamedInPart) {
  const std::string n255(255, 'n');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"tools/list", "tools/list"},
      {n255 + "x", n255 + "x"},
      {n255 + "xy", n255 + "x…"},
      {n255 + "é", n255 + "…"},  // the 256th byte is the middle of "é"
      {"é" + n255, "é" + n255.substr(1) + "…"},
  };
  for (const auto& [name, named] : cases) EXPECT_EQ(NamedInPart(name), named) << name;
}

TEST(McpServer, IdsTellKindsApartButNotSpellings) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {R"("a")", R"("a")", true},
      {R"("a")", R"("\u0061")", true},
      {R"("\/\"\n")", R"("/\"\u000A")", true},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\"", true},
      {R"("\ud83d")", R"("\ud83e")", false},
      {R"("1")", "1", false},
      {"1", " 1 ", true},
      {"-0", "0", true},
      {"18446744073709551615", "18446744073709551615", true},
      {"-9223372036854775808", "-9223372036854775808", true},
      {"1", "2", false},
      {R"("a")", R"("b")", false},
      // What is no id is the same as nothing.
      {"null", "null", false},
      {"{}", "{}", false},
      {"1.5", "1.5", false},
      {"18446744073709551616", "18446744073709551616", false},
      {"-9223372036854775809", "-9223372036854775809", false},
      {"01", "01", false},
      {"x", "x", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdValue(c.a) == IdValue(c.b), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(IdValue(c.b) == IdValue(c.a), c.same) << c.b << " and " << c.a;
    if (c.same) {
      EXPECT_EQ(IdHash(c.a), IdHash(c.b)) << c.a << " and " << c.b;
    }
    EXPECT_EQ(IsId(c.a), c.same || c.a != c.b) << c.a;
  }
}

}  // namespace
}  // namespace tavro::mcp
