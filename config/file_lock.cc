#include "config/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/private_file.h"

namespace tavro::config {

Result<FileLock> FileLock::Acquire(const std::string& path) {
  if (auto s = MakePrivateDirs(FolderOf(path)); !s) return Fail(s.error());
  const std::string lock_path = path + ".lock";
  // A link planted in the lock's place would have the open create a file
  // wherever it points, under the user's rights.
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ELOOP)
    return Fail("locking " + lock_path +
                ": it is a symbolic link; a lock file must be a plain file");
  if (fd < 0) return Fail("locking " + lock_path + ": " + std::strerror(errno));
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    close(fd);
    return Fail("locking " + lock_path + ": " + std::strerror(err));
  }
  return FileLock(fd);
}

FileLock::~FileLock() {
  // Closing the last descriptor of the open file releases the lock.
  if (fd_ >= 0) close(fd_);
}

}  // namespace tavro::config
