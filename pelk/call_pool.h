// The tool calls that the local MCP server runs while it goes on reading
// its input: a ping or a tool list is answered at once while calls are
// running, and a call can be cancelled by the client. A few calls run at
// once, each on a worker thread; a few more wait in arrival order, and a
// client that sends more than that, or calls whose ids and parameters come
// to more than the pool may hold, is told that the bridge is busy; a call
// that alone comes to more than that is told it is too large.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/text_io.h"

namespace tavro::mcp {

class CallPool {
 public:
  // Runs one call: its raw parameters; the answer line to send.
  using Runner = std::function<std::string(const Context& ctx, std::string_view id,
                                           std::string_view params)>;

  // What the pool takes on; past it a call is answered that the bridge is
  // busy, or that it is too large when it alone is past `bytes`.
  struct Limits {
    std::size_t running = 1;         // calls run at once
    std::size_t waiting = SIZE_MAX;  // calls that wait for one of them
    std::size_t bytes = SIZE_MAX;    // ids and parameters of the calls under way, together
  };

  // Answers go to `out`; calls run with contexts derived from `ctx`.
  CallPool(const Context& ctx, io::Writer& out, Limits limits, Runner run);
  ~CallPool() { Stop({}); }
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  // Writes one line, whole, between the answers of the calls.
  void Send(std::string_view line);
  // The first failure to write, if any.
  Status Written() const;

  // Queues the request `id` (raw JSON), or answers it at once: with
  // kCallTooLarge when its id and parameters alone are past the limit of
  // bytes, with kServerBusy when it would take the calls under way past the
  // limits.
  void Start(std::string id, std::string params);
  // The client no longer wants the answer to `id`: a waiting call is
  // dropped, a running one has its context cancelled, and neither is
  // answered. An id that is unknown, or is no id, is ignored; of two open
  // calls with one id, the later one is meant.
  void Cancel(std::string_view id);

  // Waits until every call started has been answered or cancelled by the
  // client, at most `grace`; sooner when the pool's context ends or an
  // answer cannot be written. Calls go on running and answering meanwhile.
  void Settle(Clock::duration grace);

  // Ends serving: no answer is written any more, waiting calls are dropped,
  // `before_cancel` runs, then running calls are cancelled and awaited.
  void Stop(const std::function<void()>& before_cancel);

 private:
  struct Call;
  // Every waiting and running call, by the hash of its id (IdHash) in the
  // order started: a client may send two calls with one id, and each is
  // open until it has been answered or dropped. The id is kept once, in the
  // call, however long.
  using OpenCalls = std::multimap<std::size_t, std::shared_ptr<Call>>;

  struct Call {
    std::string id;
    std::string params;
    // What the call counts against the limit of bytes: its id and its
    // parameters. An id is the client's to choose, and may be as long as a
    // line.
    std::size_t held = 0;
    Cancelable cancel;
    OpenCalls::iterator open_at;  // valid until answered or dropped
    bool dropped = false;
  };

  void Work();
  // Why a call that holds `held` bytes may not join the calls under way, if
  // it may not; under mu_.
  std::optional<std::string> Busy(std::size_t held) const;
  // True when no call is left to answer; under mu_.
  bool Settled() const { return open_.empty() && answering_ == 0; }

  Context ctx_;
  io::Writer& out_;
  const Limits limits_;
  Runner run_;

  mutable std::mutex mu_;
  std::condition_variable wake_;
  // Told when a call has been answered or dropped, for Settle.
  std::condition_variable settled_;
  std::deque<std::shared_ptr<Call>> waiting_;
  OpenCalls open_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  // Calls taken from waiting_ whose run has not ended, cancelled ones too,
  // and the bytes these and the waiting ones hold (Call::held).
  std::size_t running_ = 0;
  std::size_t bytes_ = 0;
  // Calls whose answer is made and not yet written.
  std::size_t answering_ = 0;
  bool stopping_ = false;

  // Lines go out whole and one at a time; after Stop, none.
  mutable std::mutex write_mu_;
  bool silent_ = false;
  Status written_;
};

}  // namespace tavro::mcp
