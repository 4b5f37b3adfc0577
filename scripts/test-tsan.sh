#!/usr/bin/env bash
# The suites that run our code on several threads, under ThreadSanitizer in
# build-tsan/; scripts/test.sh runs it after the other two builds. Only the
# test programs that hold these suites are built, at -O1: the sanitizer
# makes each access several times dearer, and -O0 would double that again.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each suite file, with what it runs on several threads. A new suite that
# starts threads, or drives code that does, joins this list.
files=(
  base_error_context_test       # a context cancelled from several threads at once, a deadline's timer
  base_put_off_signals_test     # the watch of a signal's grace beside a signal sent from another thread
  work_session_test             # the session's caches asked by many threads at once
  work_once_cache_test          # a first fetch that waiting threads share
  pelk_mcp_jsonrpc_test         # the call pool: calls on threads of their own, settled and cancelled
  pelk_mcp_bridge_test          # the bridge reading its input beside the calls it runs
  pelk_mcp_bridge_serving_test  # the bridge against a remote, its event reader, the hang-up watch
  pelk_mcp_bounds_test          # the bridge's bounds while calls run
  pelk_mcp_framing_test         # the bridge's calls on threads, what each answer becomes
  login_test                    # the loopback server's thread, the opener's reaper, a waiting sign-in
  creds_test                    # the secret service behind its time-outs, writers at once
  http_curl_doer_test           # one client shared by many threads, a transfer cancelled from another
  proc_child_test               # a child's feeder and drainer threads
  agent_runner_test             # the runner's interrupt watcher, a run cancelled from another thread
  form_new_item_test            # the form's option loads on threads, the form dropped while they run
  term_loop_test                # the full-screen loop with its tasks on threads of their own
  term_tty_test                 # the terminal's signal watcher beside the loop's writes
  app_loop_test                 # the TUI's jobs: its loads on threads beside the loop
)

# Tests left out: they move megabytes through code that runs on the same
# threads as in the suite's other tests, and under the sanitizer that alone
# takes most of the patience of the suite's pipes on a busy machine.
slow=(McpServing.AnEightMegabyteStreamedResultPassesWhole)

# A suite file's program: its package's, or its own for the few that have one.
own_program=(http_curl_doer_test http_read_all_test)
program_of() {
  local f
  for f in "${own_program[@]}"; do [[ $1 == "$f" ]] && { echo "$1"; return; }; done
  echo "${1%%_*}_tests"
}
# The test suites a file defines, but the slow tests, as a filter, so that a
# program runs only them.
suites_of() {
  local suites
  suites=$(grep -oE '^TEST(_F|_P)?\([A-Za-z0-9_]+' "tests/$1.cc" | sed -E 's/.*\(//; s/$/.*/' | sort -u | paste -sd:)
  echo "$suites-$(IFS=:; echo "${slow[*]}")"
}

flags="-fsanitize=thread -fno-omit-frame-pointer -include $PWD/cmake/tsan_timed_locks.h"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
programs=()
for f in "${files[@]}"; do programs+=("$(program_of "$f")"); done
cmake --build build-tsan --target $(printf '%s\n' "${programs[@]}" | sort -u)

# Inherited by the children the suites start, the test programs among them.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
failed=()
for f in "${files[@]}"; do
  echo "== $f"
  # A suite that hangs fails instead of holding CI to its end.
  timeout 600 "build-tsan/tests/$(program_of "$f")" --gtest_filter="$(suites_of "$f")" || failed+=("$f")
done
echo "ThreadSanitizer: $((${#files[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "failed under ThreadSanitizer: ${failed[*]}" >&2
  exit 1
fi
