#!/usr/bin/env bash
# Installs the Debian packages that building and testing zunmerge needs, when missing.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev libcli11-dev libfmt-dev libicu-dev
          libgtest-dev googletest libbenchmark-dev nlohmann-json3-dev fonts-noto-cjk xvfb xauth time
          clang libclang-rt-14-dev
          g++-mingw-w64-x86-64-posix wine wine64 zip python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
