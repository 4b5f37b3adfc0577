// A private home for a program run end to end: a fresh folder that holds
// its configuration folder and a bin/ of stub programs, and the environment
// that points the program there, so that no run reads or changes the
// user's own files and each suite states only what differs.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "tests/support/files.h"

namespace tavro::testing {

// A new folder /tmp/tavro-<name>-XXXXXX; the caller removes it.
inline std::filesystem::path MakeHome(std::string_view name) {
  std::string pattern = "/tmp/tavro-" + std::string(name) + "-XXXXXX";
  return mkdtemp(pattern.data());
}

// The environment of a program at `home`: HOME and the configuration
// folder there, the stubs of home/bin before the system's programs, git
// kept from looking above it, a UTF-8 locale, and the token that stands in
// for a signed-in workspace's.
inline std::map<std::string, std::string> HomeEnv(const std::filesystem::path& home) {
  return {{"HOME", home.string()},
          {"XDG_CONFIG_HOME", (home / "cfg").string()},
          {"TAVRO_TOKEN", "tok-1"},
          {"PATH", (home / "bin").string() + ":/usr/bin:/bin"},
          {"GIT_CEILING_DIRECTORIES", home.string()},
          {"LANG", "C.UTF-8"}};
}

inline std::filesystem::path ConfigFileAt(const std::filesystem::path& home) {
  return home / "cfg" / "tavro" / "config.toml";
}

// An executable home/bin/<name> holding `script`.
inline void WriteStub(const std::filesystem::path& home, std::string_view name,
                      std::string_view script) {
  const std::filesystem::path file = home / "bin" / name;
  WriteFile(file, script);
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// A configuration signed in to the one workspace acme on `server`, with
// `project` current and `user` as the user's name.
inline void SignInToAcme(const std::filesystem::path& home, const std::string& server,
                         std::string_view project, std::string_view user) {
  WriteFile(ConfigFileAt(home),
            "server = \"" + server + "\"\nworkspace = \"acme\"\n[workspaces.acme]\n" +
                "name = \"Acme\"\nproject = \"" + std::string(project) + "\"\ntoken_id = 7\n" +
                "user_id = 1\nuser_name = \"" + std::string(user) + "\"\nuser_code = \"ADA\"\n");
}

}  // namespace tavro::testing
