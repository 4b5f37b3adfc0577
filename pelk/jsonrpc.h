// JSON-RPC 2.0 messages as MCP exchanges them: one JSON object per message,
// no batches. Ids, parameters and results stay raw JSON text, so that what
// one side sent reaches the other unchanged.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::mcp {

inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
// Of the codes left to servers: a call refused because too many are under
// way; the same call may pass later.
inline constexpr int kServerBusy = -32000;
// A call that alone is more than the calls under way may hold: unlike a
// busy one, it can never pass.
inline constexpr int kCallTooLarge = -32001;

// The MCP revisions both sides speak, newest first.
inline constexpr std::array<std::string_view, 3> kProtocolVersions = {"2025-06-18", "2025-03-26",
                                                                      "2024-11-05"};
bool IsKnownProtocolVersion(std::string_view version);

// An error answer's content. Carried on an Error so that a remote server's
// error reaches the local client with its code and data.
struct RpcError : ErrorDetail {
  int code = 0;
  std::string message;
  std::string data;  // raw JSON; empty when there is none
};

// An error whose text is `message` and which carries the RpcError.
Error MakeRpcError(int code, std::string message, std::string data = {});

// A name that a peer sent (a method, a tool, a version), as a message of
// ours names it: its first 256 bytes, cut at a character, and "…" when
// there is more. A name may be as long as the peer's message, and the
// message that names it is copied on its way out.
std::string NamedInPart(std::string_view name);

struct Message {
  enum class Kind { kRequest, kNotification, kResponse, kInvalid };
  Kind kind = Kind::kInvalid;
  std::string id;       // raw JSON; empty for notifications and unreadable ids
  std::string method;   // requests and notifications
  std::string params;   // raw JSON; empty when absent
  std::string result;   // raw JSON of a successful response
  RpcError error;       // a failed response, or why the message is invalid
  bool failed = false;  // a response carrying `error`
  // Of an invalid message, what its text is, for a report that goes on
  // "the answer ...": "is not JSON", "is not UTF-8", "is not a JSON-RPC
  // message"...
  std::string_view fault;
};

// Reads one message. A text that is not JSON as peers exchange it (in
// UTF-8, without a byte order mark) or not a JSON-RPC message comes back as
// kInvalid with the error to answer it with (and its id when one could be
// read), and so does an error answer that could not pass on unchanged: one
// whose error is not an object (`"error":null` too, beside a result or
// not), or has no code of 32 bits or no text for its message. The params or
// result are checked, not parsed: what a message costs follows its size,
// however small its tokens.
Message ReadMessage(std::string_view text);
// As above, from a text it takes over: the params or result keep the text's
// own memory, cut down to them, rather than a copy, when the text holds
// little else. For messages of megabytes.
Message ReadMessage(std::string&& text);

// Lines to send, without the line end. An empty id is written as null;
// empty params are left out.
std::string RequestText(std::string_view id, std::string_view method, std::string_view params);
std::string NotificationText(std::string_view method, std::string_view params);
std::string ResultText(std::string_view id, std::string_view result);
// ResultText made in `result`'s own memory, for a result of megabytes.
std::string ResultTextAround(std::string_view id, std::string&& result);
// The error's data is written compact, wherever it came from: a line holds
// exactly one message. Its message is quoted with only the escapes that
// JSON requires, so that a remote's message costs its size whatever
// characters it holds.
std::string ErrorText(std::string_view id, const RpcError& error);
std::string ErrorText(std::string_view id, int code, std::string message);

}  // namespace tavro::mcp
