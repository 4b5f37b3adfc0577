// What the bridge writes to the AI client, whatever the remote sends: each
// line exactly one compact JSON message in UTF-8, a remote's error passed
// on as it was sent or refused, and an answer that cannot be passed on
// refused to its call for what it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_io.h"
#include "http/http.h"
#include "json/json_check.h"
#include "pelk/bridge.h"
#include "pelk/jsonrpc.h"
#include "tests/support/remote_mcp.h"

namespace tavro::mcp {
namespace {

using testing::CallLine;
using testing::kInitialize;

// A remote MCP server in the test's process that answers a tool call with
// `body` of the media type `type`, "@ID@" in it standing for the call's id.
std::shared_ptr<http::Doer> ScriptedRemote(std::string type, std::string body) {
  return std::make_shared<testing::InProcessRemote>(
      "t", [type = std::move(type), body = std::move(body)](const Message& call) {
        std::string answer = body;
        for (std::size_t at; (at = answer.find("@ID@")) != std::string::npos;)
          answer.replace(at, 4, call.id);
        http::Response r{.status = 200, .status_text = "200 OK"};
        r.headers.Set("Content-Type", type);
        r.body = std::make_unique<http::StringBody>(std::move(answer));
        return r;
      });
}

// `message` as one event, each of its lines a data line.
std::string AsEvent(std::string_view message) {
  std::string event = "event: message\n";
  for (std::size_t nl; !message.empty(); message.remove_prefix(nl + 1)) {
    nl = std::min(message.find('\n'), message.size());
    event += "data: " + std::string(message.substr(0, nl)) + "\n";
    if (nl == message.size()) break;
  }
  return event + "\n";
}

// The lines that the client reads when it sends `input` to a bridge whose
// remote answers a tool call so.
std::vector<std::string> ClientLines(const std::string& input, std::string type,
                                     std::string body) {
  io::StringReader in(input);
  io::StringWriter out;
  const Status st = Bridge(Context::Background(), in, out,
                           {.Endpoint = "http://remote/mcp", .Name = "tavro",
                            .HTTPClient = ScriptedRemote(std::move(type), std::move(body))});
  EXPECT_TRUE(st) << st.error().Text();
  std::vector<std::string> lines;
  std::string_view text = out.str();
  for (std::size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1))
    lines.emplace_back(text.substr(0, nl));
  EXPECT_TRUE(text.empty()) << "a line without its end: " << text;
  return lines;
}

std::string Failed(std::string_view why) {
  return R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"tools/call: )" +
         std::string(why) + R"("}})";
}

// Each case: the remote's answer to a call, in a plain JSON body or an event
// stream, and the one line that the client then reads for the call.
TEST(McpFraming, EachLineToTheClientIsOneStrictJSONMessage) {
  struct Case {
    std::string name;
    std::string type;
    std::string body;
    std::string line;
  };
  const std::string json = "application/json", stream = "text/event-stream";
  // An error whose data spans lines, with a request of the remote's own
  // between them: valid JSON, which written as it came would be three lines
  // and a request that the bridge never made.
  const std::string spread =
      "{\"jsonrpc\":\"2.0\",\"id\":@ID@,\"error\":{\"code\":-32000,\"message\":\"no\",\"data\":[1,\n"
      R"({"jsonrpc":"2.0","id":"x","method":"sampling/createMessage","params":{}})"
      "\n, \"a b\" ]}}";
  const std::string passed =
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"no","data":[1,)"
      R"({"jsonrpc":"2.0","id":"x","method":"sampling/createMessage","params":{}},"a b"]}})";
  const std::string deep = R"({"jsonrpc":"2.0","id":@ID@,"result":{"a":)" +
                           std::string(1000, '[') + "1" + std::string(1000, ']') + "}}";
  const auto result = [](std::string_view text) {
    return R"({"jsonrpc":"2.0","id":@ID@,"result":{"content":[{"type":"text","text":")" +
           std::string(text) + R"("}]}})";
  };
  const auto answered = [](std::string_view text) {
    return R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":")" +
           std::string(text) + R"("}]}})";
  };
  const auto code = [](std::string_view code) {
    return R"({"jsonrpc":"2.0","id":@ID@,"error":{"code":)" + std::string(code) +
           R"(,"message":"m"}})";
  };
  const auto coded = [](std::string_view code) {
    return R"({"jsonrpc":"2.0","id":1,"error":{"code":)" + std::string(code) +
           R"(,"message":"m"}})";
  };
  const std::string bad_code = "the server's answer has an error code that is not a 32-bit integer";
  const auto error = [](std::string_view members) {
    return R"({"jsonrpc":"2.0","id":@ID@,)" + std::string(members) + "}";
  };
  const std::string no_object = "the server's answer has an error that is not an object",
                    no_code = "the server's answer has an error without a code",
                    no_text = "the server's answer has an error message that is not text";
  const std::vector<Case> cases = {
      {"error data spread over lines", json, spread, passed},
      {"error data spread over lines, in an event", stream, AsEvent(spread), passed},
      {"text beyond ASCII", json, result("Ayşe 😀"), answered("Ayşe 😀")},
      {"a byte that is not UTF-8", json, result("a\xFF"), Failed("the server's answer is not UTF-8")},
      {"a cut sequence, in an event", stream, AsEvent(result("a\xE2\x82")),
       Failed("an event of the server's answer is not UTF-8")},
      {"a code of 32 bits", json, code("-2147483648"), coded("-2147483648")},
      {"the largest code of 32 bits", json, code("2147483647"), coded("2147483647")},
      {"a code past 32 bits", json, code("4294967301"), Failed(bad_code)},
      {"a code past 64 bits", json, code("18446744073709551621"), Failed(bad_code)},
      {"a code that is no integer", json, code("5.5"), Failed(bad_code)},
      {"a code that is text", json, code("\"5\""), Failed(bad_code)},
      // An error is an object of an integer code and a text message, or the
      // answer is malformed: it would pass on as an empty error.
      {"an error of text", json, error(R"("error":"boom")"), Failed(no_object)},
      {"an error that is a list", json, error(R"("error":[1])"), Failed(no_object)},
      {"an error of null", json, error(R"("error":null)"), Failed(no_object)},
      {"an error of null beside a result", json,
       error(R"("result":{"content":[]},"error":null)"), Failed(no_object)},
      {"an empty error", json, error(R"("error":{})"), Failed(no_code)},
      {"an error without a code", json, error(R"("error":{"message":"m"})"), Failed(no_code)},
      {"an error without a message", json, error(R"("error":{"code":-32000})"), Failed(no_text)},
      {"an error whose message is a number", json,
       error(R"("error":{"code":-32000,"message":5})"), Failed(no_text)},
      // A message passes with its characters as they are, but for the
      // escapes that JSON requires.
      {"a message of characters that need no escape", json,
       error("\"error\":{\"code\":1,\"message\":\"<a> & \u2028\\u003c\\\"\"}"),
       "{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":1,\"message\":\"<a> & \u2028<\\\"\"}}"},
      {"an answer that opens with a byte order mark, in an event stream", stream,
       "\xEF\xBB\xBF" "data: " + result("s") + "\n\n", answered("s")},
      {"a media type in capitals", "Text/Event-Stream; charset=UTF-8", AsEvent(result("s")),
       answered("s")},
      {"a media type that only begins with an event stream's", "text/event-streams",
       AsEvent(result("s")), Failed("the server's answer is not JSON")},
      {"a byte order mark", json, "\xEF\xBB\xBF" + result("b"),
       Failed("the server's answer starts with a byte order mark")},
      {"too deep", json, deep, Failed("the server's answer nests 1000 levels deep or more")},
      {"no JSON", json, "<html>", Failed("the server's answer is not JSON")},
      {"no JSON-RPC", json, "[1]", Failed("the server's answer is not a JSON-RPC message")},
      {"an answer to another call", json, result("x").replace(result("x").find("@ID@"), 4, "99"),
       Failed("the server's answer is not the response to the request")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = ClientLines(std::string(kInitialize) + "\n" + CallLine("1", "t") + "\n",
                                   c.type, c.body);
    EXPECT_EQ(lines.size(), 2u);
    if (lines.size() != 2) continue;
    for (const auto& line : lines)
      EXPECT_EQ(json::CheckJSONText(line), json::JSONFault::kNone) << line;
    EXPECT_EQ(lines[1], c.line);
  }
}

// The client's own line is held to the same: one that the bridge could
// only echo in bytes that are not UTF-8 is a parse error.
TEST(McpFraming, AClientLineThatIsNotStrictJSONIsAParseError) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":"a)" "\xFF" R"(","method":"ping"})",
       "Parse error: the message is not UTF-8"},
      {"\xEF\xBB\xBF" R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
       "Parse error: the message starts with a byte order mark"},
      {"{", "Parse error"},
  };
  for (const Case& c : cases) {
    const auto lines = ClientLines(c.line + "\n", "application/json", "");
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":")" +
                            c.message + R"("}})");
  }
}

}  // namespace
}  // namespace tavro::mcp
