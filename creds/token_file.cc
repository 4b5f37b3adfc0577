#include "creds/token_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "api/json_record.h"
#include "api/json_writer.h"
#include "config/private_file.h"

namespace tavro::creds {

namespace {

std::unexpected<Error> SystemError(std::string_view doing, const std::string& path, int err) {
  return Fail(std::string(doing) + " " + path + ": " + std::strerror(err));
}

}  // namespace

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Result<TokenTable> ReadTokenFile(const std::string& path) {
  auto text = config::ReadFileIfExists(path);
  if (!text) return Fail(text.error());
  if (!*text) return TokenTable{};

  TokenTable tokens;
  if (auto s = json::Decode(std::string_view(**text), tokens); !s) return Fail(s.error());
  return tokens;
}

Status WriteTokenFile(const std::string& path, const TokenTable& tokens) {
  if (auto s = config::MakePrivateDirs(FolderOf(path)); !s) return s;
  // Written member by member rather than through the table's codec, which
  // writes a table that was never filled as null: the file always holds an
  // object.
  json::Writer w;
  w.BeginObject();
  for (const auto& [key, token] : tokens) {
    w.Key(key);
    w.String(token);
  }
  w.EndObject();
  auto compact = std::move(w).Finish();
  if (!compact) return Fail(compact.error());
  return config::ReplacePrivateFile(path, json::Indent(*compact, "  "));
}

Result<FileLock> FileLock::Acquire(const std::string& path) {
  if (auto s = config::MakePrivateDirs(FolderOf(path)); !s) return Fail(s.error());
  const std::string lock_path = path + ".lock";
  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return SystemError("locking", lock_path, errno);
  while (flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    close(fd);
    return SystemError("locking", lock_path, err);
  }
  return FileLock(fd);
}

FileLock::~FileLock() {
  // Closing the last descriptor of the open file releases the lock.
  if (fd_ >= 0) close(fd_);
}

}  // namespace tavro::creds
