#include "config/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstring>

#include "config/private_file.h"

namespace tavro::config {

namespace {

// How often a wait that may be given up tries the lock again: flock cannot
// wait for a lock and for a word to stop at once. A signal cuts the pause
// short.
constexpr timespec kRetry{0, 10'000'000};

// Waits for the lock on `fd`: 0, or the errno of the failure, or -1 when
// `give_up` said so.
int Wait(int fd, const std::function<bool()>& give_up) {
  while (true) {
    if (give_up && give_up()) return -1;
    if (flock(fd, give_up ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return errno;
    ::nanosleep(&kRetry, nullptr);
  }
}

}  // namespace

const Error& WaitGivenUp() {
  static const Error e("the wait was given up");
  return e;
}

Result<FileLock> FileLock::Acquire(const std::string& path, const std::function<bool()>& give_up) {
  if (auto s = MakePrivateDirs(FolderOf(path)); !s) return Fail(s.error());
  const std::string lock_path = path + ".lock";
  // A link planted in the lock's place would have the open create a file
  // wherever it points, under the user's rights.
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == ELOOP)
    return Fail("locking " + lock_path +
                ": it is a symbolic link; a lock file must be a plain file");
  if (fd < 0) return Fail("locking " + lock_path + ": " + std::strerror(errno));
  if (const int err = Wait(fd, give_up); err != 0) {
    close(fd);
    if (err < 0) return Fail(Wrap("locking " + lock_path, WaitGivenUp()));
    return Fail("locking " + lock_path + ": " + std::strerror(err));
  }
  return FileLock(fd);
}

FileLock::~FileLock() {
  // Closing the last descriptor of the open file releases the lock.
  if (fd_ >= 0) close(fd_);
}

}  // namespace tavro::config
