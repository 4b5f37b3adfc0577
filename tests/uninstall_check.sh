#!/usr/bin/env bash
# The README's uninstall step after the test suite ran: a user installs the
# build, the install test (INSTALL_CHECK) runs, and the step, which reads
# the build's install manifest, still removes every file that the user's
# install wrote.
set -euo pipefail
build=$1
install_check=$2
work=$(mktemp -d)
source "$(dirname "$0")/install_manifest.sh"
keep_manifest "$build" "$work"
trap 'restore_manifest; rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/user" >/dev/null
"$install_check" "$build"
xargs -d '\n' rm -f < "$build/install_manifest.txt"

left=$(find "$work/user" -type f)
if [ -n "$left" ]; then
  echo "uninstall check: the uninstall step left:" >&2
  echo "$left" >&2
  exit 1
fi
