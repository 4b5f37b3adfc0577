// A child process that the program talks with through pipes: a text goes
// to its standard input from a thread of its own, its standard error is
// drained by another thread that keeps only the beginning, and its standard
// output is the caller's to read. So neither a child that reads none of its
// input nor one that floods its error stream can stall the caller, and a
// chatty child cannot exhaust memory.
//
// The child leads a process group of its own, so that ending it ends what
// it started too, and it receives SIGKILL when the thread that started it
// dies, so that it never outlives the program, even one that is killed.
// Start it from a thread that lives as long as the child should.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"

namespace tavro::proc {

struct ChildSpec {
  // The program and its arguments; the program is found with LookPath.
  std::vector<std::string> argv;
  // The child's working folder; empty: the caller's.
  std::string dir;
  // Written to standard input, which is then closed.
  std::string input;
  // Bytes of standard error kept; the rest is read and dropped.
  std::size_t error_bytes = 0;
};

class Child {
 public:
  // The running child. A program that is not found, a working folder that
  // cannot be entered or an exec that fails is the error, and no child is
  // left behind. The environment is the program's own; of its descriptors
  // the child gets its three streams alone.
  static Result<std::unique_ptr<Child>> Start(ChildSpec spec);

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A child not yet waited for is killed and waited for.
  ~Child();

  pid_t Pid() const { return pid_; }
  // The read end of the child's standard output.
  int Output() const { return out_fd_; }
  // Readable once the child has ended, whether or not it has been waited
  // for; -1 where the system cannot tell. A reader of Output stops at it,
  // since what the child left running may hold the pipe open for good.
  int Ended() const { return ended_fd_; }

  // Sends SIGKILL to the child's process group unless the child has been
  // waited for; true when it was sent. Safe from any thread.
  bool Kill();
  // Kill sent the signal at least once.
  bool Killed() const;

  // Waits for the child's end (once; later calls give the same result),
  // then stops the helper threads. The error as WaitForChild's.
  Status Wait();

  // The first error_bytes of standard error; whole once Wait returned.
  const std::string& ErrorText() const { return error_text_; }

 private:
  Child() = default;

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int ended_fd_ = -1;
  // Closing its write end tells the helpers to stop.
  int stop_[2] = {-1, -1};
  std::thread feeder_;
  std::thread drainer_;
  std::string error_text_;

  mutable std::mutex mu_;
  bool reaped_ = false;  // guarded by mu_
  bool killed_ = false;  // guarded by mu_
  bool waited_ = false;
  Status status_;
};

}  // namespace tavro::proc
