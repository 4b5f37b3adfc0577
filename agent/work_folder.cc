#include "agent/work_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavro::agent {

Status CheckWorkFolder(const std::string& dir) {
  const char* path = dir.empty() ? "." : dir.c_str();
  struct stat st {};
  if (::stat(path, &st) != 0) return Fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return Fail(std::strerror(ENOTDIR));
  // Entering a folder takes the right to search it, as chdir checks.
  if (::access(path, X_OK) != 0) return Fail(std::strerror(errno));
  return {};
}

}  // namespace tavro::agent
