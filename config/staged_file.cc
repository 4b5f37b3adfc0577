/*
 * Writes new content into a hidden temporary beside the target, named "." plus the target's base
 * name and a random suffix, and puts it in the target's place only on Commit. Write fills the
 * temporary, sets its mode, flushes it and closes it, and removes it again on any failure. Commit
 * empties temp_ before renaming, so the destructor, which removes an uncommitted temporary, leaves
 * it alone whatever the outcome. After a successful rename the folder is flushed too.
 */
#include "config/staged_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/private_file.h"
#include "config/removed_on_signal.h"

namespace tavro::config {

namespace {

Status WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t n = write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error(std::strerror(errno)));
    }
    // write may take fewer bytes than asked, so the loop resumes after what it took; a call cut
    // off by a signal before writing anything is retried.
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

Result<StagedFile> StagedFile::Write(const std::string& path, const std::string& target,
                                     std::string_view content, mode_t mode) {
  const std::string dir = FolderOf(target);
  const std::string base = target.substr(target.find_last_of('/') + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";

  // Mode 0600 until it is set; a signal that ends the program while the
  // file waits for its rename removes it.
  int fd = CreateRemovedOnSignal(temp);
  if (fd < 0) return Fail("writing " + path + ": " + std::strerror(errno));
  Status s = WriteAll(fd, content);
  if (s && mode != 0600 && fchmod(fd, mode) != 0)
    s = std::unexpected(Error(std::strerror(errno)));
  if (s && fsync(fd) != 0) s = std::unexpected(Error(std::strerror(errno)));
  // close runs even after an earlier failure so the descriptor is not leaked, but its own error
  // replaces only a success, so the first failure's text is the one reported.
  if (close(fd) != 0 && s) s = std::unexpected(Error(std::strerror(errno)));
  if (!s) {
    UnlinkRemovedOnSignal(temp);
    return Fail("writing " + path + ": " + s.error().Text());
  }
  return StagedFile(path, target, std::move(temp));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})) {}

StagedFile::~StagedFile() {
  if (!temp_.empty()) UnlinkRemovedOnSignal(temp_);
}

Status StagedFile::Commit() {
  if (temp_.empty()) return Fail("writing " + path_ + ": already written");
  const std::string temp = std::exchange(temp_, {});
  if (RenameRemovedOnSignal(temp, target_) != 0) {
    const int err = errno;
    UnlinkRemovedOnSignal(temp);
    return Fail("writing " + path_ + ": " + std::strerror(err));
  }
  SyncDir(FolderOf(target_));
  return {};
}

}  // namespace tavro::config
