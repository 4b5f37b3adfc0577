/*
 * Locates, reads, writes and updates the shared configuration file. Load starts from the built-in
 * server and lets Decode overwrite what the file holds. Save encodes the record and replaces the
 * file, keeping its mode. Update runs Load, the caller's change and Save under the file's lock, so
 * processes that all go through Update do not lose each other's edits.
 */
#include "config/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/decode.h"
#include "config/encode.h"
#include "config/file_lock.h"
#include "config/private_file.h"

namespace tavro::config {

const std::string_view kDefaultServer = TAVRO_DEFAULT_SERVER;

namespace {

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable reads as empty, which PathFrom takes as unset.
  return v ? v : "";
}

std::string Join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // Adds a slash only when one is missing, so "/home/a/" and "/home/a" both give
  // "/home/a/.config".
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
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
  // No file: the defaults alone, and nothing is created.
  if (!*text) return cfg;
  if (auto s = Decode(**text, path, cfg); !s) return std::unexpected(s.error());
  // A file that sets server to an empty string still gets the default.
  if (cfg.server.empty()) cfg.server = kDefaultServer;
  return cfg;
}

Status Save(const std::string& path, const Config& cfg) {
  auto text = Encode(cfg);
  if (!text) return Fail(text.error());
  if (auto s = MakePrivateDirs(FolderOf(path)); !s) return s;
  // A mode the user gave the file (say, 0644 to share it) is theirs to keep.
  return ReplaceFileKeepingMode(path, *text);
}

Result<Config> Update(const std::string& path, const std::function<Status(Config&)>& change,
                      const std::function<bool()>& give_up) {
  // The lock is taken before Load, so the read sees every save that finished before it, and it is
  // held until Save returns.
  auto lock = FileLock::Acquire(path, give_up);
  if (!lock) return Fail(lock.error());
  auto cfg = Load(path);
  if (!cfg) return Fail(cfg.error());
  if (change) {
    if (auto changed = change(*cfg); !changed) return Fail(changed.error());
  }
  if (auto saved = Save(path, *cfg); !saved) return Fail(saved.error());
  return std::move(*cfg);
}

}  // namespace tavro::config
