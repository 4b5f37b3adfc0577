#include "config/private_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "config/removed_on_signal.h"

namespace tavro::config {

namespace {

std::unexpected<Error> SystemError(std::string_view doing, const std::string& what, int err) {
  return Fail(std::string(doing) + " " + what + ": " + std::strerror(err));
}

// The file a write to `path` should change: the target of a symbolic link
// when it resolves, else `path` itself.
std::string WriteTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return path;
  return resolved;
}

// What a file that is not a regular one is, for the error that refuses it.
std::string_view KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

std::unexpected<Error> TooLarge(const std::string& path) {
  return Fail("reading " + path + ": it is larger than " +
              std::to_string(kMaxWholeFile >> 20) + " MiB, more than such a file holds");
}

// The content of the open file `fd`, when it is a regular file of at most
// kMaxWholeFile bytes; the size it had when opened is only a first check,
// since it may grow while it is read.
Result<std::string> ReadRegularFile(int fd, const std::string& path) {
  struct stat st;
  if (fstat(fd, &st) != 0) return SystemError("reading", path, errno);
  // A folder keeps the system's own words for it.
  if (S_ISDIR(st.st_mode)) return SystemError("reading", path, EISDIR);
  if (!S_ISREG(st.st_mode))
    return Fail("reading " + path + ": it is " + std::string(KindOf(st.st_mode)) +
                ", not a regular file");
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxWholeFile) return TooLarge(path);
  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("reading", path, errno);
    }
    if (text.size() + static_cast<std::size_t>(n) > kMaxWholeFile) return TooLarge(path);
    text.append(buf, static_cast<std::size_t>(n));
  }
}

Status WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error(std::strerror(errno)));
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Makes a rename inside `dir` survive a crash; a failure here cannot undo
// the rename, so it is not reported.
void SyncDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// `content` in a new file beside `target` (what `path` names, through a
// link) with `mode`, flushed to disk and renamed over `target`: the old
// content stays until the new one is whole on disk. Errors name `path`, the
// file as the caller knows it.
Status Replace(const std::string& path, const std::string& target, std::string_view content,
               mode_t mode) {
  std::string temp = FolderOf(target) + "/." + target.substr(target.find_last_of('/') + 1) +
                     ".XXXXXX";
  // Mode 0600 until it is set; a signal that ends the program before the
  // rename removes it.
  int fd = CreateRemovedOnSignal(temp);
  if (fd < 0) return SystemError("writing", path, errno);
  Status s = WriteAll(fd, content);
  if (s && mode != 0600 && fchmod(fd, mode) != 0)
    s = std::unexpected(Error(std::strerror(errno)));
  if (s && fsync(fd) != 0) s = std::unexpected(Error(std::strerror(errno)));
  if (close(fd) != 0 && s) s = std::unexpected(Error(std::strerror(errno)));
  if (s && RenameRemovedOnSignal(temp, target) != 0)
    s = std::unexpected(Error(std::strerror(errno)));
  if (!s) {
    UnlinkRemovedOnSignal(temp);
    return Fail("writing " + path + ": " + s.error().Text());
  }
  SyncDir(FolderOf(target));
  return {};
}

}  // namespace

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Status MakePrivateDirs(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return SystemError("creating", dir, ENOTDIR);
  }
  if (errno != ENOENT) return SystemError("creating", dir, errno);
  std::string parent = FolderOf(dir);
  if (parent != dir) {
    if (auto s = MakePrivateDirs(parent); !s) return s;
  }
  // Another process may have made it meanwhile; that is as good.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return SystemError("creating", dir, errno);
  return {};
}

Status CheckWritable(const std::string& dir) {
  const std::string doing = "cannot write in " + dir;
  if (auto made = MakePrivateDirs(dir); !made) return Fail(Wrap(doing, made.error()));
  std::string probe = dir + "/.write-check.XXXXXX";
  int fd = CreateRemovedOnSignal(probe);
  if (fd < 0) return Fail(doing + ": " + std::strerror(errno));
  close(fd);
  UnlinkRemovedOnSignal(probe);
  return {};
}

Status ReplacePrivateFile(const std::string& path, std::string_view content) {
  return Replace(path, WriteTarget(path), content, 0600);
}

Status ReplaceFileKeepingMode(const std::string& path, std::string_view content) {
  const std::string target = WriteTarget(path);
  struct stat st;
  const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  return Replace(path, target, content, mode);
}

Result<std::optional<std::string>> ReadFileIfExists(const std::string& path) {
  // Without O_NONBLOCK a named pipe would hold the open until some writer
  // came; a device must not become the controlling terminal either.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return SystemError("reading", path, errno);
  }
  auto text = ReadRegularFile(fd, path);
  close(fd);
  if (!text) return std::unexpected(text.error());
  return std::move(*text);
}

}  // namespace tavro::config
