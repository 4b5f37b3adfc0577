// The credentials file: tokens by key in one JSON object, for machines whose
// credential store refuses them. It lies beside the configuration file and
// only its owner may read it.
#pragma once

#include <string>
#include <utility>

#include "api/error.h"
#include "api/json_types.h"

namespace tavro::creds {

using TokenTable = json::Table<std::string>;

// The file's tokens; a missing file or JSON null is an empty table. Anything
// other than one object of text values (an empty file too) is an error.
Result<TokenTable> ReadTokenFile(const std::string& path);

// Replaces the file as a whole with `tokens` as two-space indented JSON,
// keys in ascending order, no final line feed; folders made for it get 0700,
// the file 0600.
Status WriteTokenFile(const std::string& path, const TokenTable& tokens);

// Serialises the read-change-write sequences of all processes on one
// credentials file: an exclusive advisory lock on "<path>.lock", held for the
// object's life. The lock file stays behind; removing it would let two
// processes lock two different files.
class FileLock {
 public:
  // Makes the file's folder (0700) when missing and waits for the lock.
  static Result<FileLock> Acquire(const std::string& path);

  FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileLock& operator=(FileLock&&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_;
};

// The folder part of `path` ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace tavro::creds
