// The AI client's side of the MCP bridge, played in the bridge's own process
// without holding its answers: it writes its requests at once and keeps its
// input open until it has as many answers as it waits for, as a client does,
// while the answers are only counted and the start of each kept. For a
// benchmark, or a test that measures what the bridge itself holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_io.h"
#include "tests/support/line_pipe.h"

namespace tavro::testing {

class CountingClient {
 public:
  // Bytes kept of the start of each answer.
  static constexpr std::size_t kKept = 200;

  struct Answer {
    std::string start;  // its first kKept bytes
    std::size_t size = 0;  // without the line end
  };

  // The bridge's input: `requests`, then the end once `want` answers came
  // (or after the pipes' patience, so that a run that never answers ends).
  class Input : public io::Reader {
   public:
    Input(CountingClient& client, std::string requests)
        : client_(client), requests_(std::move(requests)) {}

   protected:
    bool Fill() override {
      if (!requests_.empty()) {
        buffer_ = std::exchange(requests_, {});
        pos_ = 0;
        return true;
      }
      std::unique_lock lock(client_.mu_);
      client_.answered_.wait_for(lock, LinePipe::kPatience,
                                 [this] { return client_.Lines() >= client_.want_; });
      return false;
    }

   private:
    CountingClient& client_;
    std::string requests_;
  };

  // The bridge's output.
  class Output : public io::Writer {
   public:
    explicit Output(CountingClient& client) : client_(client) {}

   protected:
    void Append(std::string_view text) override {
      std::lock_guard lock(client_.mu_);
      client_.bytes_ += text.size();
      for (std::size_t nl; !text.empty(); text.remove_prefix(nl + 1)) {
        nl = text.find('\n');
        const std::string_view part = text.substr(0, nl);
        Answer& line = client_.lines_.back();
        line.start.append(part.substr(0, kKept - line.start.size()));
        line.size += part.size();
        if (nl == std::string_view::npos) break;
        client_.lines_.emplace_back();
      }
      client_.answered_.notify_all();
    }

   private:
    CountingClient& client_;
  };

  explicit CountingClient(std::size_t want) : want_(want) {}

  std::size_t Bytes() {
    std::lock_guard lock(mu_);
    return bytes_;
  }
  // The answers written whole.
  std::vector<Answer> Answers() {
    std::lock_guard lock(mu_);
    return {lines_.begin(), lines_.end() - 1};
  }

 private:
  std::size_t Lines() const { return lines_.size() - 1; }

  std::mutex mu_;
  std::condition_variable answered_;
  const std::size_t want_;
  std::size_t bytes_ = 0;
  std::vector<Answer> lines_{1};  // the last is the one being written
};

}  // namespace tavro::testing
