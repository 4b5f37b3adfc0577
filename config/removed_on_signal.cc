#include "config/removed_on_signal.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "base/end_by_signal.h"
#include "base/ending_signals.h"

namespace tavro::config {

namespace {

// A command has one or two such files at a time: a file's new content
// written beside it until its rename, and the probe of a folder. One past
// the table is made as before, without the handler's care.
constexpr std::size_t kSlots = 8;
enum SlotState : int { kFree, kFilling, kUsed };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot g_slots[kSlots];

// Steps under way that change the table, and a signal that came meanwhile.
std::atomic<int> g_busy{0};
std::atomic<int> g_pending{0};

// The handlers are in place while the table holds a file (normal context
// only).
std::mutex g_install_mu;
int g_files = 0;
EndingSignalsTaken g_taken;

// Removes the files of the table, then ends the process as `sig` would
// have.
[[noreturn]] void EndBySignal(int sig) {
  for (Slot& slot : g_slots)
    if (slot.state.load(std::memory_order_acquire) == kUsed) ::unlink(slot.path);
  EndAsSignalDoes(sig);
}

// The signal is put down as pending before the steps under way are
// counted: on another thread, a step may end between the two, and its end
// either finds the signal put down or is seen here as over. Whichever of
// them takes the signal back ends the process.
void OnSignal(int sig) {
  g_pending.store(sig);
  if (g_busy.load() > 0) return;
  if (int pending = g_pending.exchange(0)) EndBySignal(pending);
}

// A signal put off for a step under way interrupts no call.
void Install() { g_taken.Take(OnSignal, SA_RESTART); }

void Uninstall() { g_taken.GiveBack(); }

// A step that changes the table: a signal meanwhile waits for its end.
class Busy {
 public:
  Busy() { g_busy.fetch_add(1); }
  ~Busy() {
    if (g_busy.fetch_sub(1) != 1) return;
    if (int sig = g_pending.exchange(0)) EndBySignal(sig);
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

void Count(int change) {
  std::lock_guard hold(g_install_mu);
  if (g_files == 0 && change > 0) Install();
  g_files += change;
  if (g_files == 0) Uninstall();
}

Slot* Claim(const std::string& path) {
  if (path.size() >= PATH_MAX) return nullptr;
  for (Slot& slot : g_slots) {
    int free = kFree;
    if (slot.state.compare_exchange_strong(free, kFilling)) {
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      return &slot;
    }
  }
  return nullptr;
}

Slot* Find(const std::string& path) {
  for (Slot& slot : g_slots)
    if (slot.state.load(std::memory_order_acquire) == kUsed && path == slot.path) return &slot;
  return nullptr;
}

// Runs `step` on a file of the table and takes it out, unless the step
// failed and the file is still there.
template <class Step>
int Release(const std::string& path, bool always, Step step) {
  int result;
  int err;
  bool found = false;
  {
    Busy busy;
    result = step();
    err = errno;
    Slot* slot = always || result == 0 ? Find(path) : nullptr;
    found = slot != nullptr;
    if (found) slot->state.store(kFree, std::memory_order_release);
  }
  if (found) Count(-1);
  errno = err;
  return result;
}

}  // namespace

int CreateRemovedOnSignal(std::string& pattern) {
  Count(1);
  int fd;
  int err;
  bool kept = false;
  {
    Busy busy;
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    err = errno;
    if (fd >= 0) {
      if (Slot* slot = Claim(pattern)) {
        slot->state.store(kUsed, std::memory_order_release);
        kept = true;
      }
    }
  }
  if (!kept) Count(-1);
  errno = err;
  return fd;
}

int RenameRemovedOnSignal(const std::string& from, const std::string& to) {
  return Release(from, false, [&] { return ::rename(from.c_str(), to.c_str()); });
}

void UnlinkRemovedOnSignal(const std::string& path) {
  Release(path, true, [&] { return ::unlink(path.c_str()); });
}

}  // namespace tavro::config
