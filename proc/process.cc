#include "proc/process.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace tavro::proc {

Error SpawnError(const std::string& program, int code) {
  if (code == ENOENT) return Error("exec: \"" + program + "\": executable file not found in $PATH");
  return Error("exec: \"" + program + "\": " + std::strerror(code));
}

Status WaitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail(std::string("wait: ") + std::strerror(errno));
  }
  if (WIFSIGNALED(status)) return Fail("signal: " + std::string(strsignal(WTERMSIG(status))));
  if (WEXITSTATUS(status) != 0) return Fail("exit status " + std::to_string(WEXITSTATUS(status)));
  return {};
}

std::vector<char*> ArgVector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace tavro::proc
