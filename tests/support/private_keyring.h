// A real Secret Service for a test: a private session bus with a GNOME
// Keyring of its own, unlocked, in a throw-away home. The test starts them
// and runs itself again inside, where secret-tool and the programs reach
// that keyring and no other.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/files.h"

namespace tavro::testing {

inline constexpr const char* kInsidePrivateBus = "TAVRO_TEST_INSIDE_PRIVATE_BUS";

// Whether this process is the test run again inside the private bus.
inline bool InsidePrivateKeyring() { return getenv(kInsidePrivateBus) != nullptr; }

// The output of a shell command and its exit status.
inline std::pair<std::string, int> ShellOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {"", -1};
  char buf[256];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The process that serves the Secret Service on this bus.
inline std::optional<pid_t> SecretServicePid() {
  auto [out, status] = ShellOutput(
      "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
      "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets");
  auto at = out.find("uint32 ");
  if (status != 0 || at == std::string::npos) return std::nullopt;
  return static_cast<pid_t>(std::stol(out.substr(at + 7)));
}

// How the run inside the private bus went.
struct PrivateKeyringRun {
  std::string missing;  // a program that is not installed: nothing ran
  int status = -1;      // the test's exit status inside; 77: no keyring here
  std::string log;      // what it wrote
};

// Runs the current test again inside a private bus and keyring whose home
// is `dir`, for at most a minute.
inline PrivateKeyringRun RunInPrivateKeyring(const std::string& dir) {
  namespace fs = std::filesystem;
  for (const char* program : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon", "secret-tool"})
    if (ShellOutput(std::string("command -v ") + program + " >/dev/null").second != 0)
      return {.missing = program};
  const std::string run = dir + "/run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  const std::string log = dir + "/log";
  // Exit status 77: the keyring could not start here, which is no fault of ours.
  const std::string command =
      "timeout 60 env HOME='" + dir + "' XDG_DATA_HOME='" + dir + "/data' XDG_CONFIG_HOME='" + dir +
      "/config' XDG_RUNTIME_DIR='" + run + "' " + kInsidePrivateBus +
      "=1 dbus-run-session -- sh -c '"
      "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 77; "
      "exec \"$0\" --gtest_filter=\"$1\"' '" +
      fs::read_symlink("/proc/self/exe").string() + "' '" + filter + "' >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  return {.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1, .log = ReadFile(log)};
}

}  // namespace tavro::testing
