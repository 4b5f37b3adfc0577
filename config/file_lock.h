// Serialises the read-change-write sequences that all processes make on one
// file of the local state: an exclusive advisory lock on "<path>.lock", held
// for the object's life. The lock file stays behind; removing it would let
// two processes lock two different files.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "base/error.h"

namespace tavro::config {

// The error of a wait for a lock that was given up; test with Is.
const Error& WaitGivenUp();

class FileLock {
 public:
  // Makes the file's folder (0700) when missing and waits for the lock. A
  // symbolic link in the lock file's place is refused, not followed. With
  // `give_up`, the wait looks at it now and then (and at once when a signal
  // interrupts it) and ends when it says so, with an error that Is
  // WaitGivenUp().
  static Result<FileLock> Acquire(const std::string& path,
                                  const std::function<bool()>& give_up = {});

  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tavro::config
