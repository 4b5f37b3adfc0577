// The local configuration file "config.toml" that both programs share: the
// server address, the current workspace, the interface language and the
// signed-in workspaces. Tokens never go here; they live in the credential
// store.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/civil_time.h"
#include "base/error.h"

namespace tavro::config {

// The server used when the file names none (a build setting, see
// config/CMakeLists.txt).
extern const std::string_view kDefaultServer;

// One signed-in workspace. Fields are written to the file in this order.
struct Workspace {
  std::string name;
  std::string project;  // code of the current project; omitted when empty
  std::int64_t token_id = 0;
  DateTime expires;
  std::int64_t user_id = 0;
  std::string user_name;
  std::string user_code;

  friend bool operator==(const Workspace&, const Workspace&) = default;
};

struct Config {
  std::string server;
  std::string workspace;  // slug of the current workspace; omitted when empty
  std::string lang;       // omitted when empty; kept as the user wrote it
  std::map<std::string, Workspace> workspaces;  // keyed by slug

  struct CurrentWorkspace {
    std::string slug;
    Workspace entry;  // empty when there is no entry for the slug
    bool found = false;
  };
  // The current workspace; found only when the slug is set and signed in.
  CurrentWorkspace Current() const;

  friend bool operator==(const Config&, const Config&) = default;
};

// "<dir>/tavro/config.toml", where <dir> is $XDG_CONFIG_HOME when it is an
// absolute path, else "$HOME/.config"; a relative path counts as unset, and
// a HOME that is not absolute is an error.
Result<std::string> Path();
// The same rule with the two variables given (empty means unset).
Result<std::string> PathFrom(std::string_view xdg_config_home, std::string_view home);

// A missing file gives the defaults (the built-in server, nothing else).
// An unreadable or malformed file, or a value of the wrong type, is an error.
Result<Config> Load(const std::string& path);

// Replaces the file as a whole: the old content stays until the new one is
// safely on disk, and the file and any folders made for it are the owner's
// alone (0600 and 0700).
Status Save(const std::string& path, const Config& cfg);

// Changes the file in one step among all processes that change it so: under
// an exclusive lock on "<path>.lock" it reads what the file holds now,
// applies `change`, saves the result and only then lets the lock go. What
// others saved since this process read the file is kept, and nothing is
// saved between the read and the rename. The result is what the file now
// holds; a file that cannot be read or parsed is left as it is, and so is
// the file when `change` fails, whose error is returned. A caller says what
// it changed once this has returned: nothing is left that could fail.
// While the new content waits beside the file for its rename, SIGINT,
// SIGTERM, SIGHUP and SIGQUIT remove it before they end the process
// (config/removed_on_signal.h). With `give_up`, the wait for the lock ends
// when it says so, with an error that Is WaitGivenUp() (config/file_lock.h).
Result<Config> Update(const std::string& path, const std::function<Status(Config&)>& change,
                      const std::function<bool()>& give_up = {});

}  // namespace tavro::config
