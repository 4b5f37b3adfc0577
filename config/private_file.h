// Files that only their owner may read or change, replaced as a whole so
// that a failure at any step leaves the old content in place. New files
// are private; a replacement is private too unless the caller asks for
// the existing file's mode to be kept.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace tavro::config {

// The folder part of `path` ("." for a bare name, "/" for a file in the root).
std::string FolderOf(const std::string& path);

// Creates `dir` and its missing parents with mode 0700; existing folders
// keep their modes.
Status MakePrivateDirs(const std::string& dir);

// Writes `content` to a new file beside `path` with mode 0600, flushes it
// to disk and renames it over `path`. A symbolic link at `path` is followed,
// so a linked file is updated rather than replaced by a plain one.
Status ReplacePrivateFile(const std::string& path, std::string_view content);

// ReplacePrivateFile for a file whose mode is the user's to choose: an
// existing file keeps its permission bits across the replacement, a new
// one is made with 0600.
Status ReplaceFileKeepingMode(const std::string& path, std::string_view content);

// New content for a file, written beside it and flushed to disk, that takes
// the file's place only when committed: what must succeed before the change
// may be seen (a command's report of it) goes between the two, once nothing
// but the rename is left to fail. Dropped uncommitted, it leaves the file
// as it was and no trace beside it.
class StagedFile {
 public:
  // ReplacePrivateFile short of the rename.
  static Result<StagedFile> Private(const std::string& path, std::string_view content);
  // ReplaceFileKeepingMode short of the rename.
  static Result<StagedFile> KeepingMode(const std::string& path, std::string_view content);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Renames the new content over the file; at most once.
  Status Commit();

 private:
  // `content` in a new file beside `target` with `mode`, flushed to disk;
  // errors name `path`, the file as the caller knows it.
  static Result<StagedFile> Write(const std::string& path, const std::string& target,
                                  std::string_view content, mode_t mode);
  StagedFile(std::string path, std::string target, std::string temp)
      : path_(std::move(path)), target_(std::move(target)), temp_(std::move(temp)) {}
  std::string path_;
  std::string target_;  // what the rename replaces: a link's target
  std::string temp_;    // empty once committed
};

// The whole file, nothing when it does not exist, or the error of reading it.
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);

}  // namespace tavro::config
