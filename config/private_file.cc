#include "config/private_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

Status ReplacePrivateFile(const std::string& path, std::string_view content) {
  auto staged = StagedFile::Private(path, content);
  if (!staged) return Fail(staged.error());
  return staged->Commit();
}

Status ReplaceFileKeepingMode(const std::string& path, std::string_view content) {
  auto staged = StagedFile::KeepingMode(path, content);
  if (!staged) return Fail(staged.error());
  return staged->Commit();
}

Result<StagedFile> StagedFile::Private(const std::string& path, std::string_view content) {
  return Write(path, WriteTarget(path), content, 0600);
}

Result<StagedFile> StagedFile::KeepingMode(const std::string& path, std::string_view content) {
  const std::string target = WriteTarget(path);
  struct stat st;
  const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
  return Write(path, target, content, mode);
}

Result<StagedFile> StagedFile::Write(const std::string& path, const std::string& target,
                                     std::string_view content, mode_t mode) {
  const std::string dir = FolderOf(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";

  int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600 until it is set
  if (fd < 0) return SystemError("writing", path, errno);
  Status s = WriteAll(fd, content);
  if (s && mode != 0600 && fchmod(fd, mode) != 0)
    s = std::unexpected(Error(std::strerror(errno)));
  if (s && fsync(fd) != 0) s = std::unexpected(Error(std::strerror(errno)));
  if (close(fd) != 0 && s) s = std::unexpected(Error(std::strerror(errno)));
  if (!s) {
    unlink(temp.c_str());
    return Fail("writing " + path + ": " + s.error().Text());
  }
  return StagedFile(path, target, std::move(temp));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})) {}

StagedFile::~StagedFile() {
  if (!temp_.empty()) unlink(temp_.c_str());
}

Status StagedFile::Commit() {
  if (temp_.empty()) return Fail("writing " + path_ + ": already written");
  const std::string temp = std::exchange(temp_, {});
  if (rename(temp.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    return SystemError("writing", path_, err);
  }
  SyncDir(FolderOf(target_));
  return {};
}

Result<std::optional<std::string>> ReadFileIfExists(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return Fail("reading " + path + ": " + std::strerror(errno));
  }
  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return Fail("reading " + path + ": " + std::strerror(err));
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

}  // namespace tavro::config
