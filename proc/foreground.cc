#include "proc/foreground.h"

#include <signal.h>

#include <memory>
#include <string>

#include "proc/process.h"
#include "proc/spawn.h"

namespace tavro::proc {

namespace {

// Ignores the terminal's interrupt signals for as long as it lives, then
// puts back what was there.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    sigemptyset(&reset_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < kCount; ++i) {
      saved_[i] = ::sigaction(kSignals[i], &ignore, &old_[i]) == 0;
      // One that was ignored before stays so in the program too.
      if (saved_[i] && old_[i].sa_handler != SIG_IGN) sigaddset(&reset_, kSignals[i]);
    }
  }
  ~InterruptsIgnored() {
    for (int i = 0; i < kCount; ++i)
      if (saved_[i]) ::sigaction(kSignals[i], &old_[i], nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

  // The signals that the program must start with at their defaults.
  const sigset_t* Reset() const { return &reset_; }

 private:
  static constexpr int kCount = 2;
  static constexpr int kSignals[kCount] = {SIGINT, SIGQUIT};
  struct sigaction old_[kCount] = {};
  bool saved_[kCount] = {};
  sigset_t reset_;
};

}  // namespace

Status RunInForeground(const char* program, char* const argv[]) {
  const InterruptsIgnored ignored;
  pid_t pid = 0;
  const int spawned = Spawn(pid, program, argv, Streams::kInherited, ignored.Reset());
  if (spawned != 0) return Fail(SpawnError(program, spawned));
  Status ended = WaitForChild(pid);
  if (ended) return ended;
  // The program met the signal at its default; this one would have too.
  const auto* by = ended.error().As<EndedBySignal>();
  if (!by || sigismember(ignored.Reset(), by->signal) != 1) return ended;
  return Fail(Error(ended.error().Text(), std::make_shared<Interrupted>(by->signal)));
}

}  // namespace tavro::proc
