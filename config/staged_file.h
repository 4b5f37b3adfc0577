// A file's new content written beside it and flushed to disk, that takes
// the file's place only when committed. What must succeed before a change
// may be seen (a command's report of it) goes between the two, once nothing
// but the rename is left to fail; dropped uncommitted, it leaves the file
// as it was and no trace beside it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace tavro::config {

class StagedFile {
 public:
  // `content` in a new file beside `target` (what `path` names, through a
  // link) with `mode`, flushed to disk. Errors name `path`, the file as the
  // caller knows it.
  static Result<StagedFile> Write(const std::string& path, const std::string& target,
                                  std::string_view content, mode_t mode);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Renames the new content over `target`; at most once.
  Status Commit();

 private:
  StagedFile(std::string path, std::string target, std::string temp)
      : path_(std::move(path)), target_(std::move(target)), temp_(std::move(temp)) {}
  std::string path_;
  std::string target_;
  std::string temp_;  // empty once committed
};

}  // namespace tavro::config
