// Files that only their owner may read or change, replaced as a whole so
// that a failure at any step leaves the old content in place. New files
// are private; a replacement is private too unless the caller asks for
// the existing file's mode to be kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::config {

class StagedFile;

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
// ReplaceFileKeepingMode short of the rename, for a caller with a step to
// take between the two (config/staged_file.h).
Result<StagedFile> StageFileKeepingMode(const std::string& path, std::string_view content);

// The whole file, nothing when it does not exist, or the error of reading it.
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);

}  // namespace tavro::config
