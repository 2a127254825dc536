#!/usr/bin/env bash
# Installs the Debian packages that building and testing zunmerge needs, when missing.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libcli11-dev libfmt-dev libicu-dev
          libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev libssl-dev fonts-noto-cjk xvfb xauth time
          clang
          g++-mingw-w64-x86-64-posix wine wine64 zip unzip nsis python3 gettext)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
updated=false
# A fresh machine often runs its own package updates at boot: wait for the lock instead of
# failing at once.
apt_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}" >&2
  if ! "$updated"; then
    $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
    updated=true
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
}

apt_install "${packages[@]}"
# Node.js drives the browser tests of the report pages; a node already on the path is kept.
command -v node >/dev/null || apt_install nodejs npm
# libFuzzer and the sanitizer runtimes of the clang that is installed.
clang_major="$(clang -dumpversion | cut -d. -f1)"
apt_install "libclang-rt-${clang_major}-dev"
