#include "pelk/call_pool.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "json/raw_json.h"

namespace tavro::mcp {

std::string IdKey(std::string_view id) {
  auto doc = json::ParseScalar(id);
  if (!doc) return {};
  const json::Node n = doc->root();
  switch (n.kind()) {
    case json::Node::Kind::kString: return "s" + std::string(n.GetString());
    case json::Node::Kind::kInt64: return "n" + std::to_string(n.GetInt64());
    case json::Node::Kind::kUint64: return "n" + std::to_string(n.GetUint64());
    default: return {};
  }
}

CallPool::CallPool(const Context& ctx, io::Writer& out, std::size_t max_running, Runner run)
    : ctx_(ctx), out_(out), max_running_(max_running), run_(std::move(run)) {}

void CallPool::Send(std::string_view line) {
  std::lock_guard lock(write_mu_);
  if (silent_ || !written_) return;
  out_ << line << '\n';
  written_ = out_.Flush();
}

Status CallPool::Written() const {
  std::lock_guard lock(write_mu_);
  return written_;
}

void CallPool::Start(std::string id, std::string params) {
  std::string key = IdKey(id);
  auto call = std::make_shared<Call>(Call{
      .id = std::move(id),
      .params = std::move(params),
      .cancel = WithCancel(ctx_),
  });
  std::lock_guard lock(mu_);
  if (stopping_) return;
  call->open_at = open_.emplace(std::move(key), call);
  waiting_.push_back(std::move(call));
  // An idle worker that has been woken counts as idle until it runs, so a
  // call is only sure of a worker while the idle ones outnumber the calls
  // that wait.
  if (waiting_.size() > idle_ && workers_.size() < max_running_) {
    workers_.emplace_back([this] { Work(); });
  } else {
    wake_.notify_one();
  }
}

void CallPool::Cancel(std::string_view id) {
  const std::string key = IdKey(id);
  if (key.empty()) return;
  std::shared_ptr<Call> call;
  {
    std::lock_guard lock(mu_);
    auto [first, end] = open_.equal_range(key);
    if (first == end) return;
    auto latest = std::prev(end);
    call = std::move(latest->second);
    open_.erase(latest);
    call->dropped = true;
    std::erase(waiting_, call);
  }
  settled_.notify_all();
  call->cancel.cancel();
}

void CallPool::Work() {
  std::unique_lock lock(mu_);
  while (true) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (waiting_.empty()) return;  // stopping
    std::shared_ptr<Call> call = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    std::string answer = run_(call->cancel.ctx, call->id, call->params);
    call->cancel.cancel();
    lock.lock();
    if (call->dropped) continue;
    open_.erase(call->open_at);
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
  if (auto deadline = ctx_.Deadline()) until = std::min(until, *deadline);
  auto woken = ctx_.OnCancel([this] {
    std::lock_guard lock(mu_);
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
    waiting_.clear();
    for (auto& [key, call] : open_) {
      call->dropped = true;
      running.push_back(std::move(call));
    }
    open_.clear();
    workers.swap(workers_);
  }
  {
    std::lock_guard lock(write_mu_);
    silent_ = true;
  }
  if (before_cancel) before_cancel();
  for (auto& call : running) call->cancel.cancel();
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
}

}  // namespace tavro::mcp
