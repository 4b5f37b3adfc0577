// Files that only their owner may read or change, replaced as a whole so
// that a failure at any step leaves the old content in place. New files
// are private; a replacement is private too unless the caller asks for
// the existing file's mode to be kept. They are read whole, and only when
// what lies at their path is a plain file of a size such files have: a
// link to a device or a named pipe put there is refused, not read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::config {

// The folder part of `path` ("." for a bare name, "/" for a file in the root).
std::string FolderOf(const std::string& path);

// Creates `dir` and its missing parents with mode 0700; existing folders
// keep their modes.
Status MakePrivateDirs(const std::string& dir);

// Fails unless files can be made in `dir`: makes it and its missing parents
// (0700) when missing, then creates a file there and removes it again. For
// a step that must not begin when what it leads to could not be saved; the
// error names `dir`.
Status CheckWritable(const std::string& dir);

// Writes `content` to a new file beside `path` with mode 0600, flushes it
// to disk and renames it over `path`. A symbolic link at `path` is followed,
// so a linked file is updated rather than replaced by a plain one.
Status ReplacePrivateFile(const std::string& path, std::string_view content);

// ReplacePrivateFile for a file whose mode is the user's to choose: an
// existing file keeps its permission bits across the replacement, a new one
// is made with 0600.
Status ReplaceFileKeepingMode(const std::string& path, std::string_view content);

// The most that ReadFileIfExists reads: far more than any file of the local
// state holds, far less than the memory that a file without end (a link to
// /dev/zero) would take before the program is stopped.
inline constexpr std::size_t kMaxWholeFile = std::size_t{16} << 20;

// The whole file, nothing when it does not exist, or the error of reading
// it, which names the file. Only a regular file (a link to one is followed)
// of at most kMaxWholeFile bytes is read: a folder, a named pipe, a device
// or a socket is refused without waiting on it, and so is a file that is
// or grows larger.
Result<std::optional<std::string>> ReadFileIfExists(const std::string& path);

}  // namespace tavro::config
