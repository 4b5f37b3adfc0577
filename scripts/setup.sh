#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine: the packages the build and
# the tests need, then a release build into build/ (build/tavro, build/tavro-tui).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config git python3
  libsimdjson-dev libcurl4-openssl-dev libfmt-dev libtomlplusplus-dev
  libsecret-1-dev libutf8proc-dev libssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev libicu-dev tmux python3-pyte
  gnome-keyring dbus dbus-x11 libsecret-tools zsh fish zlib1g-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
