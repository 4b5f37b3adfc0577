/*
 * Takes tool calls from the reader, runs them on at most limits.running worker threads and writes
 * each answer as one line through Send. Start admits a call into open_ and the FIFO waiting_, or
 * refuses it at once. Work threads take calls from the front of waiting_, run them without mu_,
 * and answer them unless Cancel or Stop has marked them dropped. Settle waits for open_ to empty,
 * and Stop silences output before it cancels and joins. mu_ guards the queues and counts, while
 * write_mu_ guards the stream and the first write failure; Settle takes write_mu_ while it holds
 * mu_.
 */
#include "pelk/call_pool.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "http/http.h"
#include "json/raw_json.h"
#include "pelk/jsonrpc.h"
#include "pelk/request_id.h"

namespace tavro::mcp {

CallPool::CallPool(const Context& ctx, io::Writer& out, Limits limits, Runner run)
    : ctx_(ctx), out_(out), limits_(limits), run_(std::move(run)) {}

void CallPool::Send(std::string_view line) {
  std::lock_guard lock(write_mu_);
  // After the first failed flush, written_ keeps that failure and every later line is dropped;
  // after Stop, silent_ drops them too.
  if (silent_ || !written_) return;
  out_ << line << '\n';
  written_ = out_.Flush();
}

Status CallPool::Written() const {
  std::lock_guard lock(write_mu_);
  return written_;
}

std::optional<std::string> CallPool::Busy(std::size_t held) const {
  const std::size_t under_way = waiting_.size() + running_;
  // Refuses once the calls under way already fill running plus waiting, written as a subtraction
  // so that a waiting limit of SIZE_MAX cannot overflow: with running 2 and waiting 3, 5 under way
  // is busy and 4 is admitted. running_ counts cancelled calls until their run ends.
  if (under_way >= limits_.running && under_way - limits_.running >= limits_.waiting)
    return std::to_string(under_way) + " calls are under way";
  // The room left is limits_.bytes minus what is held, floored at zero: with a limit of 100 and 70
  // held, 30 bytes fit and 31 are refused.
  if (held > limits_.bytes - std::min(limits_.bytes, bytes_))
    return "the calls under way would hold more than " + http::SizeText(limits_.bytes) +
           " of ids and parameters";
  return std::nullopt;
}

void CallPool::Start(std::string id, std::string params) {
  const std::size_t held = id.size() + params.size();
  // A call past the limit by itself could never be admitted, so it is told it is too large rather
  // than busy; this is checked before any lock is taken.
  if (held > limits_.bytes)
    return Send(ErrorText(id, kCallTooLarge,
                          "the call is too large: its id and parameters come to more than the " +
                              http::SizeText(limits_.bytes) + " that all calls under way may hold"));
  const std::size_t hash = IdHash(id);
  auto call = std::make_shared<Call>(Call{
      .id = std::move(id),
      .params = std::move(params),
      .held = held,
      .cancel = WithCancel(ctx_),
  });
  std::unique_lock lock(mu_);
  // Once stopping, a new call is neither queued nor answered.
  if (stopping_) return;
  if (auto busy = Busy(held)) {
    // mu_ is released before Send, so no thread holds it while writing.
    lock.unlock();
    return Send(ErrorText(call->id, kServerBusy,
                          "the bridge is busy: " + *busy + "; try again once some are answered"));
  }
  bytes_ += held;
  // The exact entry is kept so that Work can erase this call and not another call with the same
  // id.
  call->open_at = open_.emplace(hash, call);
  waiting_.push_back(std::move(call));
  // An idle worker that has been woken counts as idle until it runs, so a
  // call is only sure of a worker while the idle ones outnumber the calls
  // that wait.
  if (waiting_.size() > idle_ && workers_.size() < limits_.running) {
    // Workers never exit before Stop, so at most limits_.running threads are ever made.
    workers_.emplace_back([this] { Work(); });
  } else {
    wake_.notify_one();
  }
}

void CallPool::Cancel(std::string_view id) {
  // Read once, before the lock, however many open calls it is compared with.
  const IdValue wanted(id);
  // Text that is not an id matches no call and is ignored.
  if (!wanted.IsId()) return;
  std::shared_ptr<Call> call;
  {
    std::lock_guard lock(mu_);
    auto [first, end] = open_.equal_range(wanted.Hash());
    // A multimap keeps equal keys in insertion order, so searching the hash's range backwards
    // finds the latest call started with this id. The full ids are compared, so a hash collision
    // is not mistaken for a match.
    auto latest = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                               [&](const auto& open) { return IdValue(open.second->id) == wanted; });
    if (latest == std::make_reverse_iterator(first)) return;
    call = std::move(latest->second);
    // prev(base()) turns the reverse iterator into the forward one of the same element.
    open_.erase(std::prev(latest.base()));
    call->dropped = true;
    // Only a waiting call gives back its bytes here; a running one gives them back in Work when
    // its run ends. dropped stops that worker from answering it or erasing open_at again.
    if (std::erase(waiting_, call) > 0) bytes_ -= call->held;
  }
  settled_.notify_all();
  // The cancellation happens outside mu_; a call taken from the queue is cancelled too, which ends
  // its context.
  call->cancel.cancel();
}

void CallPool::Work() {
  std::unique_lock lock(mu_);
  while (true) {
    ++idle_;
    // idle_ counts the threads inside this wait, including woken ones that have not yet reacquired
    // the lock.
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    // Stop clears waiting_ under mu_ before it wakes the workers, and Start queues nothing once
    // stopping, so an empty queue here means stopping.
    if (waiting_.empty()) return;  // stopping
    std::shared_ptr<Call> call = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    // The call runs without mu_, so Start, Cancel and other workers go on meanwhile.
    std::string answer = run_(call->cancel.ctx, call->id, call->params);
    call->cancel.cancel();
    // Swapping with an empty string frees the parameters now; Cancel or Stop may still hold the
    // Call.
    std::string().swap(call->params);
    lock.lock();
    --running_;
    // Bytes are given back for dropped calls too, since they counted until the run ended.
    bytes_ -= call->held;
    // A dropped call is no longer in open_ and its open_at is invalid; its answer is discarded.
    if (call->dropped) continue;
    open_.erase(call->open_at);
    // answering_ keeps Settle from seeing the pool settled between the erase and the write.
    ++answering_;
    lock.unlock();
    Send(answer);
    lock.lock();
    --answering_;
    settled_.notify_all();
  }
}

void CallPool::Settle(Clock::duration grace) {
  auto until = Clock::now() + grace;
  // The wait ends at the earlier of the grace and the context's deadline.
  if (auto deadline = ctx_.Deadline()) until = std::min(until, *deadline);
  auto woken = ctx_.OnCancel([this] {
    std::lock_guard lock(mu_);
    // Taking mu_ before notifying keeps the wake-up from falling between the predicate check and
    // the wait.
    settled_.notify_all();
  });
  std::unique_lock lock(mu_);
  settled_.wait_until(lock, until, [this] { return Settled() || ctx_.Done() || !Written(); });
}

void CallPool::Stop(const std::function<void()>& before_cancel) {
  std::vector<std::shared_ptr<Call>> running;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    for (const auto& call : waiting_) bytes_ -= call->held;
    // open_ also holds the waiting calls, so the loop below collects them as well as the running
    // ones and marks them dropped.
    waiting_.clear();
    for (auto& [key, call] : open_) {
      call->dropped = true;
      running.push_back(std::move(call));
    }
    open_.clear();
    // The threads are joined outside mu_, because a finishing worker needs mu_.
    workers.swap(workers_);
  }
  {
    std::lock_guard lock(write_mu_);
    // The stream is silenced before before_cancel and the cancellations, so no answer is written
    // after this point.
    silent_ = true;
  }
  if (before_cancel) before_cancel();
  for (auto& call : running) call->cancel.cancel();
  // Idle workers wake, see stopping_ and an empty queue, and return; running ones finish, see
  // dropped, and return the same way.
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
}

}  // namespace tavro::mcp
