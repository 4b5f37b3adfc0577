/*
 * Starts a program through posix_spawnp, using two helpers that each keep the first failing step's
 * error number and release their spawn object when they go. Spawn builds the file actions first:
 * /dev/null on the three streams when asked, then closing everything from 3 up. It builds the
 * signal attributes next, returns either helper's error if there is one, and otherwise returns
 * posix_spawnp's own result.
 */
#include "proc/spawn.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace tavro::proc {

namespace {

// The actions of one start, released on every way out.
class FileActions {
 public:
  FileActions() {
    error_ = posix_spawn_file_actions_init(&actions_);
    initialised_ = error_ == 0;
  }
  // Destroyed only when the init succeeded, since a failed init leaves nothing to release.
  ~FileActions() {
    if (initialised_) posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;

  // Each adds an action unless an earlier step failed; Error tells.
  void Open(int fd, const char* path, int flags) {
    if (error_ == 0) error_ = posix_spawn_file_actions_addopen(&actions_, fd, path, flags, 0);
  }
  void CloseFrom(int fd) {
    if (error_ == 0) error_ = posix_spawn_file_actions_addclosefrom_np(&actions_, fd);
  }

  int Error() const { return error_; }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_ = 0;
  bool initialised_ = false;
};

// The signal settings of one start, released on every way out.
class SpawnSignals {
 public:
  explicit SpawnSignals(const sigset_t* reset) {
    error_ = posix_spawnattr_init(&attr_);
    // A failed init leaves error_ nonzero, so the steps below are all skipped.
    initialised_ = error_ == 0;
    sigset_t to_default, none;
    if (reset) {
      to_default = *reset;
    } else {
      sigemptyset(&to_default);
    }
    // SIGPIPE goes back to its default even when `reset` is null.
    sigaddset(&to_default, SIGPIPE);
    sigemptyset(&none);
    if (error_ == 0) error_ = posix_spawnattr_setsigdefault(&attr_, &to_default);
    if (error_ == 0) error_ = posix_spawnattr_setsigmask(&attr_, &none);
    // The default and mask settings above apply only once these flags are set, so this step comes
    // last.
    if (error_ == 0)
      error_ = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnSignals() {
    if (initialised_) posix_spawnattr_destroy(&attr_);
  }
  SpawnSignals(const SpawnSignals&) = delete;
  SpawnSignals& operator=(const SpawnSignals&) = delete;

  int Error() const { return error_; }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  int error_ = 0;
  bool initialised_ = false;
};

}  // namespace

int Spawn(pid_t& pid, const char* program, char* const argv[], Streams streams,
          const sigset_t* reset) {
  FileActions actions;
  if (streams == Streams::kNull) {
    actions.Open(0, "/dev/null", O_RDONLY);
    actions.Open(1, "/dev/null", O_WRONLY);
    actions.Open(2, "/dev/null", O_WRONLY);
  }
  // Only descriptors from 3 up are closed, so the /dev/null opens on 0 to 2 survive.
  actions.CloseFrom(3);
  if (actions.Error() != 0) return actions.Error();
  SpawnSignals signals(reset);
  if (signals.Error() != 0) return signals.Error();
  return posix_spawnp(&pid, program, actions.get(), signals.get(), argv, environ);
}

}  // namespace tavro::proc
