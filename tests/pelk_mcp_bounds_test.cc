// What keeps the bridge's memory and work bounded whatever its peers send:
// one message of the client, one event or answer of the remote and what it
// costs on its way to the client, the calls under way and their
// parameters, the pages and bytes of the remote's tool list, an error
// answer. Each bound is tried small, with a little data; the memory it
// saves is measured where the program's own bound applies, or on a large
// answer made as it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/text_io.h"
#include "http/http.h"
#include "pelk/bounds.h"
#include "pelk/bridge.h"
#include "pelk/jsonrpc.h"
#include "pelk/mcp_server.h"
#include "pelk/sse.h"
#include "tests/support/counting_client.h"
#include "tests/support/fake_doer.h"
#include "tests/support/made_body.h"
#include "tests/support/peak_memory.h"
#include "tests/support/remote_mcp.h"

namespace tavro::mcp {
namespace {

using testing::BridgeRun;
using testing::CallLine;
using testing::CountingClient;
using testing::FakeDoer;
using testing::Handshake;
using testing::kInitialize;
using testing::kMiB;
using testing::kPeakShowsTheProgram;
using testing::MadeBody;
using testing::McpTool;
using testing::PeakGrowthMiB;
using testing::PeakResidentBytes;
using testing::Ping;
using testing::RemoteMcp;

// Every event of `stream`, read `piece` bytes at a time, or the error that
// ended the reading.
Result<std::vector<std::string>> Events(std::string stream, std::size_t longest,
                                        std::size_t piece) {
  MadeBody body(std::move(stream), "-", 0);
  body.piece = piece;
  EventReader reader(body, longest);
  std::vector<std::string> data;
  while (true) {
    auto event = reader.Next();
    if (!event) return Fail(event.error());
    if (!*event) return data;
    data.push_back((*event)->data);
  }
}

TEST(McpBounds, AnEventHoldsAtMostItsBound) {
  struct Case {
    std::string stream;
    std::vector<std::string> events;  // when read whole
    std::string error;                // else
  };
  const std::string ten(10, 'x');
  const std::vector<Case> cases = {
      {"data: " + ten + "\n\n", {ten}, ""},
      {"data: abcd\ndata: efgh\n\n", {"abcd\nefgh"}, ""},
      // Lines end in "\r\n", "\r" or "\n"; a line without a colon is a field
      // without a value; an event cut off by the end is dropped.
      {"data: ab\r\ndata\rdata: cd\r\rdata:e\r\n\r\ndata: f\n", {"ab\n\ncd", "e"}, ""},
      // One byte order mark that opens the stream is passed over; a second,
      // a part of one, or one further on is text of the line.
      {"\xEF\xBB\xBF" "data: x\n\n", {"x"}, ""},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "data: x\n\ndata: y\n\n", {"y"}, ""},
      {"\xEF\xBB" "data: x\n\ndata: y\n\n", {"y"}, ""},
      {"\xEF\xBB\xBF" "\n\xEF\xBB\xBF" "data: x\n\n", {}, ""},
      // The line ends count: two lines of five make eleven bytes.
      {"data: aaaaa\ndata: bbbbb\n\n", {}, "event too large: more than 10 bytes"},
      {"data: " + ten + "x\n\n", {}, "event too large: more than 10 bytes"},
      // Data lines that never reach the blank line that ends the event.
      {"data: " + std::string(100, 'x'), {}, "event too large: more than 10 bytes"},
      {"data: 1234\ndata: 5678\ndata: 9\ndata: z\n", {}, "event too large: more than 10 bytes"},
      // What is not kept does not count, however long; the type and id do
      // not count with the data, which is held to the bound alone, but have
      // a bound of their own.
      {": cccccccc\n: cccccccc\ndata: " + ten + "\n\n", {ten}, ""},
      {": " + std::string(100, 'c') + "\nretry: 1234567890\ndata: " + ten + "\n\n", {ten}, ""},
      {"event: message\nid: 12\ndata: x\n\n", {"x"}, ""},
      {"event: message\nid: 123456\ndata: " + ten + "\n\n", {ten}, ""},
      {"event: " + std::string(4000, 'e') + "\nid: " + std::string(96, 'i') + "\ndata: x\n\n",
       {"x"},
       ""},
      {"event: " + std::string(4000, 'e') + "\nid: " + std::string(97, 'i') + "\ndata: x\n\n",
       {},
       "event name and id too long: more than 4096 bytes"},
      {"id: " + std::string(5000, 'i') + "\n\n", {}, "event name and id too long: more than 4096 bytes"},
  };
  for (const Case& c : cases) {
    // Whole, and in pieces that cut names, values and line ends anywhere.
    for (const std::size_t piece : {c.stream.size(), std::size_t{1}, std::size_t{4}}) {
      auto got = Events(c.stream, 10, piece);
      if (c.error.empty()) {
        ASSERT_TRUE(got) << c.stream << ": " << got.error().Text();
        EXPECT_EQ(*got, c.events) << c.stream << " in pieces of " << piece;
      } else {
        ASSERT_FALSE(got) << c.stream;
        EXPECT_EQ(got.error().Text(), c.error) << c.stream << " in pieces of " << piece;
      }
    }
  }
}

// An event whose data never ends, as a misbehaving remote sends it: a
// gigabyte of data lines, made as they are read.
TEST(McpBounds, AnEndlessEventStopsAtTheBound) {
  const std::size_t before = PeakResidentBytes();
  MadeBody body("", "data: " + std::string(4089, 'x') + "\n", std::size_t{1} << 30);
  EventReader reader(body, 4 * kMiB);
  auto event = reader.Next();
  ASSERT_FALSE(event);
  EXPECT_EQ(event.error().Text(), "event too large: more than 4 MiB");
  EXPECT_LT(body.Sent(), 5 * kMiB);
  EXPECT_LT(PeakResidentBytes() - before, 64 * kMiB);
}

// The client's input: a line of `length` bytes, then `rest`, made as they
// are read.
class LongLine : public io::Reader {
 public:
  LongLine(std::size_t length, std::string rest) : left_(length), rest_(std::move(rest)) {}

 protected:
  bool Fill() override {
    if (left_ > 0) {
      buffer_.assign(std::min(left_, kMiB), 'x');
      left_ -= buffer_.size();
      return true;
    }
    if (rest_.empty()) return false;
    buffer_ = "\n" + std::exchange(rest_, {});
    return true;
  }

 private:
  std::size_t left_;
  std::string rest_;
};

std::string ServedWithBounds(io::Reader& in, Bounds bounds) {
  Server server({"tavro", ""}, "", bounds);
  io::StringWriter out;
  EXPECT_TRUE(server.Run(Context::Background(), in, out));
  return out.str();
}

TEST(McpBounds, ALineOverTheBoundIsAParseErrorAndTheNextIsRead) {
  const std::string ping = Ping("2");
  const std::size_t fits = ping.size(), short_of = ping.size() - 1;
  const std::string too_long =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: a message longer than )";
  const std::string over_fits = too_long + std::to_string(fits) + " bytes\"}}\n";
  const std::string over_short = too_long + std::to_string(short_of) + " bytes\"}}\n";
  const std::string pong = R"({"jsonrpc":"2.0","id":2,"result":{}})" "\n";
  struct Case {
    std::string input;
    std::size_t longest;
    std::string out;
  };
  const std::vector<Case> cases = {
      {ping + "\n" + ping + "\n", fits, pong + pong},
      {ping + "\n" + ping, fits, pong + pong},
      {ping + "\n" + ping + "\n", short_of, over_short + over_short},
      {std::string(5000, ' ') + "\n" + ping + "\n", fits, over_fits + pong},
      // A last line too long, without a line end.
      {ping + "\n" + std::string(ping.size(), ' '), short_of, over_short + over_short},
  };
  for (const Case& c : cases) {
    io::StringReader in(c.input);
    EXPECT_EQ(ServedWithBounds(in, {.longest_line = c.longest}), c.out) << c.input;
  }
}

// A gigabyte without a line end costs the program's bound, not a gigabyte.
TEST(McpBounds, AHugeLineIsNotKept) {
  const std::size_t before = PeakResidentBytes();
  LongLine in(std::size_t{1} << 30, Ping("2") + "\n");
  const std::string out = ServedWithBounds(in, {});
  EXPECT_EQ(out,
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: a message longer than 64 MiB"}})"
            "\n"
            R"({"jsonrpc":"2.0","id":2,"result":{}})"
            "\n");
  EXPECT_LT(PeakResidentBytes() - before, 512 * kMiB);
}

// A remote event that never ends fails its call; the bridge serves on.
TEST(McpBounds, AnEndlessEventFailsItsCallAlone) {
  RemoteMcp remote({{McpTool("endless"), McpTool("echo")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"},
                   {.longest_answer = 64 * 1024});
  ASSERT_NO_FATAL_FAILURE(Handshake(bridge));
  ASSERT_TRUE(bridge.Send(CallLine("1", "endless")));
  EXPECT_EQ(bridge.Next(),
            R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"tools/call: event too large: more than 65536 bytes"}})");
  ASSERT_TRUE(bridge.Send(Ping("2")));
  EXPECT_EQ(bridge.Next(), R"({"jsonrpc":"2.0","id":2,"result":{}})");
}

// A remote whose tool list never ends: the bridge stops at a cursor it has
// seen, or after the bound on pages, or on the bytes of its descriptors,
// and fails.
TEST(McpBounds, AToolListThatNeverEndsFails) {
  struct Case {
    RemoteMcp::Paging paging;
    std::size_t pages;  // asked for
    std::string error;
    std::size_t tool_bytes = 1000;
  };
  // Each page holds one descriptor of this many bytes.
  const std::size_t tool = McpTool("a").size();
  const std::vector<Case> cases = {
      {RemoteMcp::Paging::kRepeat, 2,
       "mcp bridge: list tools: the server sent the same cursor twice"},
      {RemoteMcp::Paging::kEndless, 5, "mcp bridge: list tools: the list goes on past 5 pages"},
      {RemoteMcp::Paging::kEndless, 3,
       "mcp bridge: list tools: the list holds more than " + std::to_string(2 * tool) + " bytes",
       2 * tool},
  };
  for (const Case& c : cases) {
    RemoteMcp remote({{McpTool("a")}});
    remote.paging = c.paging;
    io::StringReader in("");
    io::StringWriter out;
    Status st = Bridge(Context::Background(), in, out,
                       {.Endpoint = remote.Endpoint(), .Name = "tavro"},
                       {.tool_pages = 5, .tool_bytes = c.tool_bytes});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), c.error);
    EXPECT_EQ(remote.Posts("tools/list").size(), c.pages);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(remote.Deletes(), 1u);
  }
}

// An event of 64 MiB costs the reader about its size, not copies of its
// lines on top: the data goes from the read block to the event, which is
// not copied as it grows. A byte past the bound is the bound's error.
TEST(McpBounds, AnEventCostsItsSize) {
  constexpr std::size_t kLongest = 64 * kMiB;
  struct Case {
    std::size_t data;
    std::string error;  // empty: read whole
  };
  const std::vector<Case> cases = {
      {kLongest, ""},
      {kLongest + 1, "event too large: more than 64 MiB"},
  };
  for (const Case& c : cases) {
    const auto grown = PeakGrowthMiB([&] {
      MadeBody body("data: ", std::string(65536, 'x'), c.data, "\n\n");
      EventReader reader(body, kLongest);
      auto event = reader.Next();
      if (!event) return event.error().Text() == c.error;
      return c.error.empty() && *event && (*event)->data.size() == c.data &&
             (*event)->data.find_first_not_of('x') == std::string::npos;
    });
    ASSERT_TRUE(grown) << c.data << " bytes: not read as expected";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, kLongest * 3 / 2 / kMiB) << c.data << " bytes";
    }
  }
}

// A message of megabytes of small tokens, as a remote's result or a
// client's arguments may be, costs about its size to read and to answer,
// not the ten times that its parsed form would take.
TEST(McpBounds, AMessageOfSmallTokensCostsAboutItsSize) {
  constexpr std::size_t kTokens = 32 * kMiB;
  std::string zeros;
  while (zeros.size() < kTokens) zeros += "0,";
  Server server({"tavro", ""}, "");
  ASSERT_TRUE(server.AddTool(R"({"name":"t","inputSchema":{"type":"object"}})",
                             [](const Context&, std::string_view, std::string_view arguments) {
                               return Result<std::string>(std::to_string(arguments.size()));
                             }));
  const std::string result = R"({"jsonrpc":"2.0","id":1,"result":{"n":[)" + zeros + "0]}}";
  const std::string call = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":)"
                           R"({"name":"t","arguments":{"n":[)" + zeros + "0]}}}";
  const std::size_t arguments = zeros.size() + 9;
  struct Case {
    std::string name;
    std::function<bool()> read;
  };
  const std::vector<Case> cases = {
      {"a result", [&] { return ReadMessage(result).result.size() == zeros.size() + 9; }},
      {"a call", [&] {
         return server.Answer(Context::Background(), call) ==
                ResultText("2", std::to_string(arguments));
       }},
  };
  for (const Case& c : cases) {
    const auto grown = PeakGrowthMiB(c.read);
    ASSERT_TRUE(grown) << c.name << ": not read as expected";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, 2 * kTokens / kMiB) << c.name;
    }
  }
}

// A call's id is the client's to choose, and may be as long as the line: it
// is read without a parser and copied once, however it is spelt.
TEST(McpBounds, ALongIdIsCopiedOnce) {
  constexpr std::size_t kId = 32 * kMiB;
  std::string escaped;
  while (escaped.size() < kId) escaped += R"(\u0078)";
  for (const std::string& id : {'"' + std::string(kId, 'x') + '"', '"' + escaped + '"'}) {
    const std::string call =
        R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":"t"}})";
    const auto grown = PeakGrowthMiB([&] {
      const Message m = ReadMessage(call);
      return m.kind == Message::Kind::kRequest && m.id == id;
    });
    ASSERT_TRUE(grown) << id.substr(0, 20) << ": not read as expected";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, kId * 3 / 2 / kMiB) << id.substr(0, 20);
    }
  }
}

// The answer to a call of a long id holds the id once more, in its line: the
// line is made in the result's own memory, with no head of its own before.
TEST(McpBounds, TheAnswerToALongIdHoldsItOnceMore) {
  constexpr std::size_t kId = 32 * kMiB;
  Server server({"tavro", ""}, "");
  ASSERT_TRUE(server.AddTool(R"({"name":"t","inputSchema":{"type":"object"}})",
                             [](const Context&, std::string_view, std::string_view) {
                               return Result<std::string>(R"({"content":[]})");
                             }));
  const std::string id = '"' + std::string(kId, 'x') + '"';
  const std::string call =
      R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":"t"}})";
  const std::string answer = ResultText(id, R"({"content":[]})");
  const auto grown =
      PeakGrowthMiB([&] { return server.Answer(Context::Background(), call) == answer; });
  ASSERT_TRUE(grown) << "not answered as expected";
  if (kPeakShowsTheProgram) {
    EXPECT_LT(*grown, kId * 5 / 2 / kMiB);
  }
}

// A message read from a text it takes over keeps the text's memory for its
// params or result only when little else is around them, as around a call's
// arguments or a tool result of megabytes: then they are not copied.
// Otherwise they are copied, so that a call counted by the size of its
// parameters does not hold a line that was mostly something else.
TEST(McpBounds, AMessageKeepsTheMemoryOfItsTextOnlyForAPayloadWithLittleAroundIt) {
  const std::string large(kMiB, 'x');
  const std::string args = R"({"name":"t","arguments":{"a":")" + large + R"("}})";
  const std::string small = R"({"name":"t"})";
  struct Case {
    std::string name;
    std::string text;
    std::string payload;
    bool in_place;
  };
  const std::vector<Case> cases = {
      {"large arguments", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)" + args + "}",
       args, true},
      {"a large result", R"({"jsonrpc":"2.0","id":1,"result":")" + large + R"("})",
       '"' + large + '"', true},
      {"a member of no use", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)" + small +
       R"(,"pad":")" + large + R"("})", small, false},
      {"a long id", R"({"jsonrpc":"2.0","id":")" + large + R"(","method":"tools/call","params":)" +
       small + "}", small, false},
      {"a small result after a long id", R"({"jsonrpc":"2.0","id":")" + large + R"(","result":7})",
       "7", false},
  };
  for (Case c : cases) {
    const char* const memory = c.text.data();
    const Message m = ReadMessage(std::move(c.text));
    const std::string& payload = m.kind == Message::Kind::kResponse ? m.result : m.params;
    ASSERT_EQ(payload, c.payload) << c.name;
    EXPECT_EQ(payload.data() == memory, c.in_place) << c.name;
    if (!c.in_place) {
      EXPECT_LT(payload.capacity(), 2 * payload.size() + 64) << c.name;
    }
  }
}

// A tool result made as it is read: `head`, `filler` over and over for
// `filled` bytes, then `tail`.
struct MadeResult {
  std::string head, filler;
  std::size_t filled;
  std::string tail;

  std::size_t Size() const { return head.size() + filled + tail.size(); }
};

// An answer to `id` up to its result.
std::string AnswerHead(std::string_view id) {
  std::string text = ResultText(id, "");
  text.pop_back();
  return text;
}

// A remote MCP server in the test's process, without a network: a tool
// call is answered with `result`, in an event stream or as plain JSON that
// says its length.
class MadeRemote : public testing::InProcessRemote {
 public:
  MadeRemote(MadeResult result, bool stream)
      : InProcessRemote("big", [result = std::move(result), stream](const Message& call) {
          http::Response r{.status = 200, .status_text = "200 OK"};
          auto body = std::make_unique<MadeBody>(
              (stream ? "event: message\ndata: " : "") + AnswerHead(call.id) + result.head,
              result.filler, result.filled, result.tail + "}" + (stream ? "\n\n" : ""));
          body->tells_size = !stream;
          r.headers.Set("Content-Type", stream ? "text/event-stream" : "application/json");
          r.body = std::move(body);
          return r;
        }) {}
  // The tool list as one page, made as it is read, in place of the one tool
  // "big".
  MadeRemote(MadeResult result, MadeResult tools)
      : MadeRemote(std::move(result), false) {
    tools_ = std::move(tools);
  }

  Result<http::Response> Do(http::Request& req) override {
    if (!tools_) return InProcessRemote::Do(req);
    const Message m = ReadMessage(req.body.value_or(""));
    if (m.kind != Message::Kind::kRequest || m.method != "tools/list")
      return InProcessRemote::Do(req);
    http::Response r{.status = 200, .status_text = "200 OK"};
    auto body = std::make_unique<MadeBody>(AnswerHead(m.id) + tools_->head, tools_->filler,
                                           tools_->filled, tools_->tail + "}");
    body->tells_size = true;
    r.headers.Set("Content-Type", "application/json");
    r.body = std::move(body);
    return r;
  }

 private:
  std::optional<MadeResult> tools_;
};

// From the remote's answer to the client's line, a tool result of 64 MiB
// costs the bridge about twice its size, whether it comes in an event
// stream or as plain JSON, as text or as a multitude of small tokens: it is
// checked where it was read rather than parsed, cut out of the answer,
// compacted and made a line in the same memory.
TEST(McpBounds, AnAnswerCostsTheBridgeAboutTwiceItsSize) {
  // Smaller where the cost is not measured, and the sanitizers slow the
  // check of every byte.
  constexpr std::size_t kResult = (kPeakShowsTheProgram ? 64 : 8) * kMiB;
  struct Case {
    std::string name;
    MadeResult result;
    bool stream;
  };
  const MadeResult text{R"({"content":[{"type":"text","text":")", std::string(65536, 'x'),
                        kResult, R"("}]})"};
  std::string zeros;
  while (zeros.size() < 65536) zeros += "0,";
  const MadeResult tokens{R"({"content":[],"structuredContent":{"n":[)", zeros, kResult, "0]}}"};
  const std::vector<Case> cases = {
      {"text in an event stream", text, true},
      {"text as plain JSON", text, false},
      {"small tokens in an event stream", tokens, true},
  };
  for (const Case& c : cases) {
    const auto grown = PeakGrowthMiB([&] {
      CountingClient client(2);
      CountingClient::Input in(client, std::string(kInitialize) + "\n" + CallLine("1", "big") + "\n");
      CountingClient::Output out(client);
      const Status st = Bridge(
          Context::Background(), in, out,
          {.Endpoint = "http://remote/mcp", .Name = "tavro",
           .HTTPClient = std::make_shared<MadeRemote>(c.result, c.stream)},
          {.longest_answer = kResult + kMiB});
      const std::string head = AnswerHead("1");
      const auto answers = client.Answers();
      return st && answers.size() == 2 && answers[1].size == head.size() + c.result.Size() + 1 &&
             answers[1].start.starts_with(head + c.result.head);
    });
    ASSERT_TRUE(grown) << c.name << ": not answered whole";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, kResult * 5 / 2 / kMiB) << c.name;
    }
  }
}

// A remote MCP server in the test's process that answers every tool call
// with an error: from its code on, `head`, `filler` over and over for
// `filled` bytes, then the ends of the string, the error and the answer.
// Each call waits until `together` calls have come, so that their answers
// are read at once.
class ErringRemote : public testing::InProcessRemote {
 public:
  ErringRemote(std::string head, std::string filler, std::size_t filled, std::size_t together = 1)
      : InProcessRemote("big", [this](const Message& call) { return Erred(call); }),
        head_(std::move(head)),
        filler_(std::move(filler)),
        filled_(filled),
        together_(together) {}

  // The error's line as the client has it, up to what was filled.
  std::string LineHead(std::string_view id) const {
    return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"error":{"code":)" + head_;
  }
  // And after it.
  static constexpr std::string_view kTail = R"("}})";

 private:
  http::Response Erred(const Message& call) {
    {
      std::unique_lock lock(mu_);
      ++came_;
      all_came_.notify_all();
      all_came_.wait_for(lock, testing::LinePipe::kPatience, [this] { return came_ >= together_; });
    }
    http::Response r{.status = 200, .status_text = "200 OK"};
    auto body = std::make_unique<MadeBody>(LineHead(call.id), filler_, filled_, std::string(kTail));
    body->tells_size = true;
    r.headers.Set("Content-Type", "application/json");
    r.body = std::move(body);
    return r;
  }

  const std::string head_, filler_;
  const std::size_t filled_, together_;
  std::mutex mu_;
  std::condition_variable all_came_;
  std::size_t came_ = 0;
};

// A filled part of about `size` bytes: `sent`, as the remote writes a unit
// of it, over and over in pieces of some 64 KiB, and how many units it holds.
struct Filling {
  std::string filler;
  std::size_t units;
};
Filling FillingOf(std::string_view sent, std::size_t size) {
  std::string filler;
  while (filler.size() + sent.size() <= 65536) filler += sent;
  return {filler, size / sent.size()};
}

// What the client's line of an error answer is, as its first bytes and its
// size: the error's line head, `units` of `line` and the tail.
bool ErrorLineIs(const CountingClient::Answer& answer, const std::string& head,
                 std::string_view line, std::size_t units) {
  return answer.size == head.size() + units * line.size() + ErringRemote::kTail.size() &&
         answer.start.starts_with(head + std::string(line) + std::string(line));
}

// The bridge's answers to a handshake and to `calls` calls of the tool
// "big", with ids from 1 on, which `remote` answers in up to `longest`
// bytes each; nothing when the bridge failed.
std::optional<std::vector<CountingClient::Answer>> AnswersToCalls(
    std::shared_ptr<http::Doer> remote, std::size_t calls, std::size_t longest) {
  std::string lines = std::string(kInitialize) + "\n";
  for (std::size_t id = 1; id <= calls; ++id) lines += CallLine(std::to_string(id), "big") + "\n";
  CountingClient client(calls + 1);
  CountingClient::Input in(client, lines);
  CountingClient::Output out(client);
  const Status st = Bridge(Context::Background(), in, out,
                           {.Endpoint = "http://remote/mcp", .Name = "tavro",
                            .HTTPClient = std::move(remote)},
                           {.longest_answer = longest});
  if (!st) return std::nullopt;
  return client.Answers();
}

// The id of an answer's line, read from its start.
std::string AnswerId(const CountingClient::Answer& answer) {
  const std::size_t at = std::string_view(R"({"jsonrpc":"2.0","id":)").size();
  return answer.start.substr(at, answer.start.find(',', at) - at);
}

// An error answer of the remote costs the bridge a few times its size,
// whether its bulk is in its data, which passes as it came, or in its
// message, which is decoded and quoted again and is held both as text and
// as the error that carries it: the line to the client is made in one
// block, never grown by copies that hold the old block beside the new. A
// message costs that whatever characters it holds: it is quoted with only
// the escapes that JSON requires, where "<" escaped as "\u003c" would cost
// six bytes for one, and decoded without the parser's buffers.
TEST(McpBounds, AnErrorAnswerCostsTheBridgeAFewTimesItsSize) {
  constexpr std::size_t kError = (kPeakShowsTheProgram ? 64 : 8) * kMiB;
  struct Case {
    std::string name;
    std::string head;  // from the error's code on, up to the filled part
    std::string sent;  // the unit of the filled part, as the remote writes it
    std::string line;  // and as the line to the client has it
    double most;       // times its size that it may cost
  };
  const std::string message = R"(-32000,"message":")", data = R"(-32000,"message":"m","data":")";
  const std::vector<Case> cases = {
      {"a long message", message, "x", "x", 3.5},
      {"a message of <", message, "<", "<", 3.5},
      {"a message of > and &", message, ">&", ">&", 3.5},
      {"a message of line and paragraph separators", message, "\u2028\u2029", "\u2028\u2029", 3.5},
      {"a message of text beyond ASCII", message, "ş😀", "ş😀", 3.5},
      {"a message of < escaped", message, R"(\u003c)", "<", 3.5},
      {"a message of quotes", message, R"(\")", R"(\")", 3.5},
      {"a message of backslashes", message, R"(\\)", R"(\\)", 3.5},
      {"a message of line ends", message, R"(\n)", R"(\n)", 3.5},
      {"long data", data, "x", "x", 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Filling fill = FillingOf(c.sent, kError);
    const auto grown = PeakGrowthMiB([&] {
      auto remote = std::make_shared<ErringRemote>(c.head, fill.filler, fill.units * c.sent.size());
      const auto answers = AnswersToCalls(remote, 1, kError + kMiB);
      return answers && answers->size() == 2 &&
             ErrorLineIs((*answers)[1], remote->LineHead("1"), c.line, fill.units);
    });
    ASSERT_TRUE(grown) << "not answered whole";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, c.most * (kError / kMiB));
    }
  }
}

// The error answers of the calls that run at once cost the bridge about
// three times their size together, as one alone does, whatever characters
// their messages hold: a message with escapes is decoded where it lies,
// with no parser that would copy it, decode it into buffers of its own and
// keep the copy and the buffers with its thread once the call is answered
// (which took escaped messages to some four times their size).
TEST(McpBounds, TheErrorAnswersOfCallsAtOnceCostAboutThreeTimesTheirSize) {
  // Under the sanitizers, which measure nothing here, the answers are
  // smaller: they still take every path at once.
  constexpr std::size_t kError = kPeakShowsTheProgram ? 8 * kMiB : 256 * 1024;
  constexpr std::size_t kCalls = Server::kMaxCalls;
  struct Case {
    std::string sent;  // the unit of each message, as the remote writes it
    std::string line;  // and as the lines to the client have it
  };
  const std::vector<Case> cases = {
      {"x", "x"},
      {"ş😀", "ş😀"},
      {R"(\\)", R"(\\)"},
      {R"(\")", R"(\")"},
      {R"(\n)", R"(\n)"},
      {R"(\u00e9)", "é"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    const Filling fill = FillingOf(c.sent, kError);
    const auto grown = PeakGrowthMiB([&] {
      auto remote = std::make_shared<ErringRemote>(R"(-32000,"message":")", fill.filler,
                                                   fill.units * c.sent.size(), kCalls);
      const auto answers = AnswersToCalls(remote, kCalls, kError + kMiB);
      if (!answers || answers->size() != kCalls + 1) return false;
      // Answered in any order: each call once, by its id.
      std::set<std::string> ids;
      for (auto answer = answers->begin() + 1; answer != answers->end(); ++answer) {
        const std::string id = AnswerId(*answer);
        if (!ErrorLineIs(*answer, remote->LineHead(id), c.line, fill.units)) return false;
        ids.insert(id);
      }
      return ids.size() == kCalls;
    });
    ASSERT_TRUE(grown) << "not answered whole";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, 7 * kCalls * kError / 2 / kMiB);
    }
  }
}

// A remote MCP server in the test's process whose handshake names
// `instructions`: `head`, `filler` over and over for `filled` bytes, then
// `tail`, all as written in its answer.
class InstructingRemote : public testing::InProcessRemote {
 public:
  explicit InstructingRemote(MadeResult instructions)
      : InProcessRemote("t", [](const Message&) { return http::Response{.status = 500}; }),
        instructions_(std::move(instructions)) {}

  Result<http::Response> Do(http::Request& req) override {
    const Message m = ReadMessage(req.body.value_or(""));
    if (m.kind != Message::Kind::kRequest || m.method != "initialize")
      return InProcessRemote::Do(req);
    http::Response r{.status = 200, .status_text = "200 OK"};
    auto body = std::make_unique<MadeBody>(
        AnswerHead(m.id) + R"({"protocolVersion":"2025-06-18","capabilities":{"tools":{}},)"
                           R"("serverInfo":{"name":"r","version":"1"},"instructions":")" +
            instructions_.head,
        instructions_.filler, instructions_.filled, instructions_.tail + R"("}})");
    body->tells_size = true;
    r.headers.Set("Content-Type", "application/json");
    r.body = std::move(body);
    return r;
  }

 private:
  const MadeResult instructions_;
};

// The remote's instructions, which the bridge keeps and names in its own
// handshake's answer, cost it a few times their size whatever characters
// they hold: quoted again with only the escapes that JSON requires, they
// take no more room than the remote's own text, and the answer is made in
// one block around them.
TEST(McpBounds, TheRemotesInstructionsCostAFewTimesTheirSize) {
  constexpr std::size_t kInstructions = (kPeakShowsTheProgram ? 32 : 4) * kMiB;
  struct Case {
    std::string sent;  // a unit of the instructions, as the remote writes it
    std::string line;  // and as the bridge's answer has it
  };
  const std::vector<Case> cases = {
      {"x", "x"},
      {"<>&", "<>&"},
      {"\u2028\u2029", "\u2028\u2029"},
      {R"(\u003c)", "<"},
      {R"(\n)", R"(\n)"},
      {R"(\")", R"(\")"},
      {R"(\\)", R"(\\)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    const auto [filler, units] = FillingOf(c.sent, kInstructions);
    const auto grown = PeakGrowthMiB([&] {
      CountingClient client(1);
      CountingClient::Input in(client, std::string(kInitialize) + "\n");
      CountingClient::Output out(client);
      const Status st =
          Bridge(Context::Background(), in, out,
                 {.Endpoint = "http://remote/mcp", .Name = "tavro",
                  .HTTPClient = std::make_shared<InstructingRemote>(
                      MadeResult{"", filler, units * c.sent.size(), ""})},
                 {.longest_answer = kInstructions + kMiB});
      const std::string before = R"(,"instructions":")", after = R"("}})";
      const auto answers = client.Answers();
      return st && answers.size() == 1 &&
             answers[0].size == answers[0].start.find(before) + before.size() +
                                    units * c.line.size() + after.size() &&
             answers[0].start.substr(answers[0].start.find(before) + before.size())
                 .starts_with(c.line + c.line);
    });
    ASSERT_TRUE(grown) << "not answered whole";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, kInstructions * 7 / 2 / kMiB);
    }
  }
}

// A method or tool that the bridge does not know is named in its error in
// part: the name may be as long as the line, and the message naming it is
// copied on its way to the client's line.
TEST(McpBounds, AnErrorNamesALongNameInPart) {
  constexpr std::size_t kName = 32 * kMiB;
  Server server({"tavro", ""}, "");
  const std::string name(kName, 'n');
  struct Case {
    std::string line, answer;
  };
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":")" + name + R"("})",
       ErrorText("1", kMethodNotFound, "Method not found: " + NamedInPart(name))},
      {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" + name + R"("}})",
       ErrorText("2", kInvalidParams, "unknown tool \"" + NamedInPart(name) + "\"")},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.answer.size(), 512u);
    const auto grown =
        PeakGrowthMiB([&] { return server.Answer(Context::Background(), c.line) == c.answer; });
    ASSERT_TRUE(grown) << c.answer;
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, 3 * kName / kMiB) << c.answer;
    }
  }
}

// A message of a million tiny members or elements (`"":0,` is five bytes)
// costs about its size, as one of a few long ones does: only the members
// that a message needs are looked for, with no table of the others, and a
// list of tools is read one tool at a time. Wherever such a message comes
// from: the client's line, a call's parameters, the remote's answer or
// error, its tool list.
TEST(McpBounds, AMessageOfTinyMembersCostsAboutItsSize) {
  // Under the sanitizers, which measure nothing here, a smaller size still
  // takes every path: millions of members cost them minutes.
  constexpr std::size_t kSize = (kPeakShowsTheProgram ? 32 : 4) * kMiB;
  std::string tiny;
  while (tiny.size() < kSize) tiny += R"("":0,)";
  std::string zeros;
  while (zeros.size() < 65536) zeros += "0,";
  Server server({"tavro", ""}, "");
  ASSERT_TRUE(server.AddTool(R"({"name":"t","inputSchema":{"type":"object"}})",
                             [](const Context&, std::string_view, std::string_view arguments) {
                               return Result<std::string>(std::string(arguments));
                             }));
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping",)" + tiny + R"("x":0})";
  const std::string call = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{)" + tiny +
                           R"("name":"t","arguments":{"a":1}}})";
  const std::string result = R"({"jsonrpc":"2.0","id":3,)" + tiny + R"("result":{"a":1}})";
  const std::string error =
      R"({"jsonrpc":"2.0","id":4,"error":{)" + tiny + R"("code":-1,"message":"no"}})";
  struct Case {
    std::string name;
    std::function<bool()> read;
    // Times its size that reading it may cost: an answer of the remote is
    // also read into a buffer that grows as it arrives.
    std::size_t most = 2;
  };
  const std::vector<Case> cases = {
      {"a client's line",
       [&] { return server.Answer(Context::Background(), ping) == ResultText("1", "{}"); }},
      {"a call's parameters",
       [&] { return server.Answer(Context::Background(), call) == ResultText("2", R"({"a":1})"); }},
      {"a remote's result",
       [&] { return ReadMessage(std::string(result)).result == R"({"a":1})"; }},
      {"a remote's error",
       [&] {
         const Message m = ReadMessage(std::string(error));
         return m.failed && m.error.code == -1 && m.error.message == "no";
       }},
      {"a remote's tool list", [&] {
         // One page of one tool and a million elements that are none.
         const MadeResult tools{R"({"tools":[)" + McpTool("big") + ",", zeros, kSize, "0]}"};
         CountingClient client(2);
         CountingClient::Input in(client, std::string(kInitialize) + "\n" +
                                              R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
                                              "\n");
         CountingClient::Output out(client);
         const Status st = Bridge(
             Context::Background(), in, out,
             {.Endpoint = "http://remote/mcp", .Name = "tavro",
              .HTTPClient = std::make_shared<MadeRemote>(MadeResult{}, tools)},
             {.longest_answer = 2 * kSize, .tool_bytes = 2 * kSize});
         const auto answers = client.Answers();
         const std::string listed = ResultText("2", R"({"tools":[)" + McpTool("big") + "]}");
         return st && answers.size() == 2 && answers[1].size == listed.size() &&
                listed.starts_with(answers[1].start);
       }, 3},
  };
  for (const Case& c : cases) {
    const auto grown = PeakGrowthMiB(c.read);
    ASSERT_TRUE(grown) << c.name << ": not read as expected";
    if (kPeakShowsTheProgram) {
      EXPECT_LT(*grown, c.most * kSize / kMiB) << c.name;
    }
  }
}

// A plain JSON answer is held to the same bound as an event: past it the
// call fails alone, and the bridge serves on.
TEST(McpBounds, AnAnswerPastTheBoundFailsItsCallAlone) {
  const MadeResult text{R"({"content":[{"type":"text","text":")", std::string(65536, 'x'), kMiB,
                        R"("}]})"};
  for (const bool stream : {true, false}) {
    CountingClient client(3);
    CountingClient::Input in(client, std::string(kInitialize) + "\n" + CallLine("1", "big") +
                                         "\n" + Ping("2") + "\n");
    CountingClient::Output out(client);
    ASSERT_TRUE(Bridge(Context::Background(), in, out,
                       {.Endpoint = "http://remote/mcp", .Name = "tavro",
                        .HTTPClient = std::make_shared<MadeRemote>(text, stream)},
                       {.longest_answer = 64 * 1024}));
    std::set<std::string> answers;
    for (const auto& answer : client.Answers()) answers.insert(answer.start);
    EXPECT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers.contains(
        R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"tools/call: )" +
        std::string(stream ? "event" : "answer") + R"( too large: more than 65536 bytes"}})"))
        << (stream ? "event stream" : "plain JSON");
    EXPECT_TRUE(answers.contains(R"({"jsonrpc":"2.0","id":2,"result":{}})"));
  }
}

// A message is held to one bound, counted on its own bytes, whichever way
// it comes: an event whose data is exactly the bound passes as a plain
// answer of that size does (the event's name is not counted with it), and
// a byte less fails both.
TEST(McpBounds, AMessageOfExactlyTheBoundPassesWhicheverWayItComes) {
  const MadeResult text{R"({"content":[{"type":"text","text":")", std::string(1000, 'x'), 64000,
                        R"("}]})"};
  const std::size_t message = AnswerHead("1").size() + text.Size() + 1;
  for (const bool stream : {true, false}) {
    for (const std::size_t longest : {message, message - 1}) {
      SCOPED_TRACE(std::string(stream ? "event stream" : "plain JSON") + " held to " +
                   std::to_string(longest) + " bytes");
      CountingClient client(2);
      CountingClient::Input in(client, std::string(kInitialize) + "\n" + CallLine("1", "big") + "\n");
      CountingClient::Output out(client);
      ASSERT_TRUE(Bridge(Context::Background(), in, out,
                         {.Endpoint = "http://remote/mcp", .Name = "tavro",
                          .HTTPClient = std::make_shared<MadeRemote>(text, stream)},
                         {.longest_answer = longest}));
      const auto answers = client.Answers();
      ASSERT_EQ(answers.size(), 2u);
      if (longest == message) {
        EXPECT_TRUE(answers[1].start.starts_with(AnswerHead("1") + text.head)) << answers[1].start;
        EXPECT_EQ(answers[1].size, message);
      } else {
        EXPECT_EQ(answers[1].start,
                  R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"tools/call: )" +
                      std::string(stream ? "event" : "answer") + " too large: more than " +
                      std::to_string(longest) + R"( bytes"}})");
      }
    }
  }
}

// A call of the tool "slow" with id `id`, its arguments padded with `pad`
// bytes.
std::string PaddedCall(int id, std::size_t pad) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"tools/call","params":{"name":"slow","arguments":{"pad":")" +
         std::string(pad, 'x') + R"("}}})";
}

std::string Busy(int id, std::string_view why) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"error":{"code":-32000,"message":"the bridge is busy: )" + std::string(why) +
         R"(; try again once some are answered"}})";
}

// Calls past those that may wait, or whose ids and parameters would take
// the calls under way past their bound, are answered at once that the
// bridge is busy;
// the others are answered as they end, and a call refused for its bytes
// passes once the calls before it are done.
TEST(McpBounds, CallsPastTheBacklogAreToldTheBridgeIsBusy) {
  RemoteMcp remote({{McpTool("slow")}});
  BridgeRun bridge({.Endpoint = remote.Endpoint(), .Name = "tavro"},
                   {.waiting_calls = 1, .call_bytes = 4000});
  ASSERT_NO_FATAL_FAILURE(Handshake(bridge));
  ASSERT_TRUE(bridge.Send(PaddedCall(1, 3000)));
  ASSERT_TRUE(bridge.Send(PaddedCall(2, 2000)));
  EXPECT_EQ(bridge.Next(),
            Busy(2, "the calls under way would hold more than 4000 bytes of ids and parameters"));
  // Seven more run with the first, one waits, and one more is too many.
  const int held = static_cast<int>(Server::kMaxCalls) + 1;
  for (int id = 3; id <= held + 1; ++id) ASSERT_TRUE(bridge.Send(PaddedCall(id, 1)));
  const int past = held + 2;
  ASSERT_TRUE(bridge.Send(PaddedCall(past, 1)));
  EXPECT_EQ(bridge.Next(), Busy(past, std::to_string(held) + " calls are under way"));
  remote.Open();
  auto answers = bridge.Answers(held);
  ASSERT_EQ(answers.size(), std::size_t(held));
  for (const auto& [id, answer] : answers)
    EXPECT_NE(answer.find(R"(,"result":)"), std::string::npos) << answer;
  EXPECT_EQ(answers.count("2"), 0u);
  ASSERT_TRUE(bridge.Send(PaddedCall(2, 2000)));
  auto again = bridge.Next();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->starts_with(R"({"jsonrpc":"2.0","id":2,"result":)")) << *again;
}

// An error answer is read only as far as it is quoted: a few KiB, after
// which the connection is dropped, however long the body.
TEST(McpBounds, AnErrorAnswerIsReadOnlyAsFarAsItIsQuoted) {
  struct Case {
    std::size_t size;
    std::string error;
  };
  const std::string refused =
      "mcp bridge: connect http://remote/mcp: initialize: the server answered ";
  const std::vector<Case> cases = {
      {20, refused + R"(: {"error":"xxxxxxxx"})"},
      {std::size_t{1} << 30, refused},
  };
  for (const Case& c : cases) {
    MadeBody body(R"({"error":")", std::string(4096, 'x'), c.size - 12, R"("})");
    auto remote = std::make_shared<FakeDoer>();
    remote->status = 401;
    remote->make_body = [&] { return body.Lent(); };
    io::StringReader in("");
    io::StringWriter out;
    const Status st =
        Bridge(Context::Background(), in, out,
               {.Endpoint = "http://remote/mcp", .Name = "tavro", .HTTPClient = remote});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), c.error);
    EXPECT_LE(body.Sent(), http::kQuotedAnswer);
    EXPECT_TRUE(body.Closed());
  }
}

}  // namespace
}  // namespace tavro::mcp
