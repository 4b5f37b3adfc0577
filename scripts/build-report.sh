#!/usr/bin/env bash
# The cost of a fresh build, the figures a change to the build is weighed
# by: for each configuration the suites use (release; sanitizers), a fresh
# configure + build in a temporary folder, its wall and CPU time, and the ten
# slowest translation units from Ninja's own log.
#
# No compiler cache is used, or it would hide what compiling costs. On a
# shared machine the wall times move with the load; the CPU time (user + sys
# of every compiler and linker run) is the figure to compare, and the
# per-unit times of .ninja_log are wall times, good as relative figures only.
# Usage: scripts/build-report.sh [release] [sanitize]   (default both)
#        KEEP=1 keeps the build folders; JOBS=N sets Ninja's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
configs=("$@")
((${#configs[@]})) || configs=(release sanitize)

root=$(mktemp -d "${TMPDIR:-/tmp}/tavro-build-report.XXXXXX")
[ -n "${KEEP:-}" ] || trap 'rm -rf "$root"' EXIT
export CCACHE_DISABLE=1

flags_of() {
  case $1 in
    release) echo "-DCMAKE_BUILD_TYPE=Release" ;;
    sanitize) echo "-DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON -DTAVRO_BENCH=OFF" ;;
    *) echo "build-report: unknown configuration $1 (release, sanitize)" >&2; return 1 ;;
  esac
}

# Configure and build into $root/$1, the times in seconds to $root/$1.time:
# wall, user, sys of the shell's children (cmake, ninja and all they run).
build() {
  local dir=$root/$1 flags
  flags=$(flags_of "$1")
  TIMEFORMAT='%R %U %S'
  { time {
      # shellcheck disable=SC2086
      cmake -S "$src" -B "$dir" -G Ninja $flags -DCMAKE_CXX_COMPILER_LAUNCHER= >"$dir.log" 2>&1
      cmake --build "$dir" ${JOBS:+-j "$JOBS"} >>"$dir.log" 2>&1
    }; } 2>"$dir.time" || { echo "build-report: $1 failed, see $dir.log" >&2; KEEP=1; trap - EXIT; return 1; }
}

# The ten slowest compile steps of .ninja_log (v5: start end mtime output hash).
slowest() {
  awk -F'\t' 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$1/.ninja_log" |
    sort -rn | head -10 |
    sed -E -e 's|CMakeFiles/([^/]*)\.dir/Unity/|\1/|' -e 's|CMakeFiles/[^/]*\.dir/||' -e 's|\.o$||'
}

# Compile seconds (wall per edge) summed over all objects and over the tests' own.
sums() {
  awk -F'\t' 'NR > 1 && $4 ~ /\.o$/ { d = ($2 - $1) / 1000; all += d; n++
                 if ($4 ~ /^tests\//) tests += d }
               NR > 1 && $4 !~ /\.o$/ { links += ($2 - $1) / 1000; l++ }
               END { printf "  %d objects, %.0f s of compiling (tests %.0f s); %d other steps, %.0f s\n",
                     n, all, tests, l, links }' "$1/.ninja_log"
}

for c in "${configs[@]}"; do
  flags_of "$c" >/dev/null
  mkdir -p "$root/$c"
  build "$c"
  read -r wall user sys <"$root/$c.time"
  echo "== $c: wall $wall s, CPU $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", u + s }') s (user $user s, sys $sys s)"
  sums "$root/$c"
  echo "  slowest translation units (wall per unit, from .ninja_log):"
  slowest "$root/$c" | sed 's/^/  /'
done
[ -z "${KEEP:-}" ] || echo "build folders kept in $root"
