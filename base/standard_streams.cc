#include "base/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tavro::io {

Status OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lower ones are open by now, so the lowest free number is this.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0)
      return Fail("descriptor " + std::to_string(fd) +
                  " is closed, and /dev/null cannot be opened: " + std::strerror(errno));
    if (null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return {};
}

}  // namespace tavro::io
