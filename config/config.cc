#include "config/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "config/decode.h"
#include "config/encode.h"
#include "config/file_lock.h"
#include "config/private_file.h"
#include "config/staged_file.h"

namespace tavro::config {

const std::string_view kDefaultServer = TAVRO_DEFAULT_SERVER;

namespace {

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// The file's new content, written beside it and waiting to take its place.
Result<StagedFile> Stage(const std::string& path, const Config& cfg) {
  auto text = Encode(cfg);
  if (!text) return std::unexpected(text.error());
  if (auto s = MakePrivateDirs(FolderOf(path)); !s) return std::unexpected(s.error());
  // A mode the user gave the file (say, 0644 to share it) is theirs to keep.
  return StageFileKeepingMode(path, *text);
}

}  // namespace

Config::CurrentWorkspace Config::Current() const {
  CurrentWorkspace cur{workspace, {}, false};
  if (workspace.empty()) return cur;
  if (auto it = workspaces.find(workspace); it != workspaces.end()) {
    cur.entry = it->second;
    cur.found = true;
  }
  return cur;
}

Result<std::string> PathFrom(std::string_view xdg_config_home, std::string_view home) {
  // A relative folder is no base folder: it would put the configuration
  // and the tokens beside it under whatever folder the command runs in.
  std::string dir;
  if (xdg_config_home.starts_with('/')) {
    dir = xdg_config_home;
  } else if (home.starts_with('/')) {
    dir = Join(home, ".config");
  } else if (!home.empty()) {
    return Fail("finding the configuration folder: $HOME is not an absolute path");
  } else {
    return Fail("finding the configuration folder: $HOME is not defined");
  }
  return Join(Join(dir, "tavro"), "config.toml");
}

Result<std::string> Path() { return PathFrom(Env("XDG_CONFIG_HOME"), Env("HOME")); }

Result<Config> Load(const std::string& path) {
  Config cfg;
  cfg.server = kDefaultServer;
  auto text = ReadFileIfExists(path);
  if (!text) return std::unexpected(text.error());
  if (!*text) return cfg;
  if (auto s = Decode(**text, path, cfg); !s) return std::unexpected(s.error());
  if (cfg.server.empty()) cfg.server = kDefaultServer;
  return cfg;
}

Status Save(const std::string& path, const Config& cfg) {
  auto staged = Stage(path, cfg);
  if (!staged) return Fail(staged.error());
  return staged->Commit();
}

namespace {

// What the file holds now, `change` applied, staged beside it; `read`
// receives what the file held.
Result<StagedFile> StageChanged(const std::string& path, const std::function<void(Config&)>& change,
                                Config& read, Config& changed) {
  auto cfg = Load(path);
  if (!cfg) return Fail(cfg.error());
  read = *cfg;
  if (change) change(*cfg);
  changed = std::move(*cfg);
  return Stage(path, changed);
}

}  // namespace

Result<Config> Update(const std::string& path, const std::function<void(Config&)>& change,
                      const std::function<Status()>& report) {
  Config read, changed;
  std::optional<StagedFile> staged;
  {
    auto lock = FileLock::Acquire(path);
    if (!lock) return Fail(lock.error());
    auto made = StageChanged(path, change, read, changed);
    if (!made) return Fail(made.error());
    if (!report) {
      if (auto saved = made->Commit(); !saved) return Fail(saved.error());
      return changed;
    }
    staged.emplace(std::move(*made));
  }
  // Said without the lock: a stopped terminal or a full pipe must not keep
  // every other command that saves waiting.
  if (auto said = report(); !said) return Fail(said.error());

  auto lock = FileLock::Acquire(path);
  if (!lock) return Fail(lock.error());
  // Another command may have saved meanwhile: the change is made again on
  // what it saved, which stays.
  auto current = Load(path);
  if (!current) return Fail(current.error());
  if (*current != read) {
    changed = std::move(*current);
    if (change) change(changed);
    staged.reset();
    auto made = Stage(path, changed);
    if (!made) return Fail(made.error());
    staged.emplace(std::move(*made));
  }
  if (auto saved = staged->Commit(); !saved) return Fail(saved.error());
  return changed;
}

}  // namespace tavro::config
