// The two peers of the MCP bridge in tests. RemoteMcp is a remote MCP server
// on loopback that speaks the streamable HTTP transport: tools in pages,
// sessions it can forget, and tool calls answered by the tool's name (see
// RemoteMcp::Call). BridgeRun runs the bridge on pipes in a thread of its
// own (PipedRun), so that a test plays the AI client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "http/http.h"
#include "pelk/bridge.h"
#include "pelk/jsonrpc.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_service.h"
#include "tests/support/line_pipe.h"

namespace tavro::testing {

// A tool descriptor named `name`.
std::string McpTool(const std::string& name);

class RemoteMcp {
 public:
  // The text that the tool "big" answers with: 8 MB.
  static const std::string& BigText();

  // Serves `pages` of tool descriptors at `path`.
  explicit RemoteMcp(std::vector<std::vector<std::string>> pages, std::string path = "/v1/mcp");
  // Lets waiting calls go first.
  ~RemoteMcp();

  std::string Endpoint() const { return service.URL() + path_; }

  // The POSTs whose message has `method`; responses of the client when
  // `method` is empty.
  std::vector<RecordedRequest> Posts(std::string_view method) const;
  std::size_t Deletes() const;

  // The session of now is forgotten, as by a restart: requests that name it
  // get 404, and the next initialize opens another.
  void Forget();
  // Calls of "slow" answer once this is called.
  void Open();

  FakeService service;
  bool refuse_list = false;
  // How tools/list pages: the pages given, or the first page again and
  // again, with the same next cursor each time or a new one.
  enum class Paging { kPages, kRepeat, kEndless };
  Paging paging = Paging::kPages;
  std::atomic<bool> stall_delete = false;  // DELETE is never answered

 private:
  Reply Post(const RecordedRequest& req);
  Reply Call(const RecordedRequest& req, std::string_view id, std::string_view params);

  const std::vector<std::vector<std::string>> pages_;
  const std::string path_;
  std::mutex mu_;
  std::condition_variable opened_;
  bool open_ = false;
  int sessions_ = 0;
  int lists_ = 0;
  std::string session_;  // the one the server knows
};

// A remote MCP server in the test's process, without a network: it opens a
// session, lists the one tool `tool`, and answers a tool call with what
// `answer` makes of the call's message.
class InProcessRemote : public http::Doer {
 public:
  using Answer = std::function<http::Response(const mcp::Message& call)>;
  InProcessRemote(std::string tool, Answer answer)
      : tool_(std::move(tool)), answer_(std::move(answer)) {}

  Result<http::Response> Do(http::Request& req) override;

 private:
  const std::string tool_;
  const Answer answer_;
};

// The bridge with `opts`, for a test that plays the AI client.
class BridgeRun : public PipedRun {
 public:
  explicit BridgeRun(mcp::BridgeOptions opts, mcp::Bounds bounds = {});
  // The next `n` lines by the ids of their messages.
  std::map<std::string, std::string> Answers(std::size_t n);
};

// The AI client's lines: its initialize with id 0, a call of `tool` with
// id `id` and the arguments {"n": id}, and a ping.
inline constexpr char kInitialize[] =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";
std::string CallLine(std::string_view id, std::string_view tool);
std::string Ping(std::string_view id);

// The client's side of a handshake, answered.
void Handshake(BridgeRun& bridge);

}  // namespace tavro::testing
