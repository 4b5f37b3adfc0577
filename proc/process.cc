#include "proc/process.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace tavro::proc {

namespace {

// A file found through a relative entry of PATH is the one in the folder
// where it was looked up, even when the child starts elsewhere.
std::string Absolute(std::string file) {
  if (file.front() == '/') return file;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return file;
  return std::string(cwd) + "/" + file;
}

}  // namespace

Error SpawnError(const std::string& program, int code) {
  // Only a bare name was searched for; a path names its file.
  if (code == ENOENT && program.find('/') == std::string::npos)
    return Error("exec: \"" + program + "\": executable file not found in $PATH");
  return Error("exec: \"" + program + "\": " + std::strerror(code));
}

Status WaitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail(std::string("wait: ") + std::strerror(errno));
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return Fail(Error("signal: " + std::string(strsignal(signal)),
                      std::make_shared<EndedBySignal>(signal)));
  }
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

Result<std::string> LookPath(const std::string& program) {
  if (program.empty()) return Fail(SpawnError(program, ENOENT));
  if (program.find('/') != std::string::npos) return program;
  const char* env = std::getenv("PATH");
  std::string_view path = env ? env : "/bin:/usr/bin";
  // As execvp: a file that exists but may not be run is remembered, so that
  // the error says so when nothing better is found.
  int error = ENOENT;
  while (true) {
    const std::size_t colon = path.find(':');
    const std::string_view dir = path.substr(0, colon);
    std::string file = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (::access(file.c_str(), X_OK) == 0) return Absolute(std::move(file));
      error = EACCES;
    }
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return Fail(SpawnError(program, error));
}

}  // namespace tavro::proc
