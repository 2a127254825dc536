#!/usr/bin/env bash
# Set-up, build and every test: the development build (warnings as errors), the sanitizer
# build (address, undefined behaviour), then the Windows build (mingw-w64) with its tests under
# wine, its end-to-end comparison with the development build and its packages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The text catalog in gettext's own terms: its syntax, its header and every translation's format.
msgfmt --check --check-format -o /dev/null po/zh_CN.po
export QT_QPA_PLATFORM=offscreen
if (($#)); then presets=("$@"); else presets=(dev asan windows); fi
for preset in "${presets[@]}"; do
  echo "=== $preset ===" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 2
  ctest --preset "$preset"
  if [ "$preset" = dev ]; then
    # The report pages in headless Chromium, and the dry run from the command line.
    bash tests/browser/run.sh build/dev/app/cli/zunmerge
  fi
  if [ "$preset" = windows ]; then
    # The same data through both builds: same save directory, messages and exit codes.
    if [ ! -x build/dev/app/cli/zunmerge ]; then
      cmake --preset dev >/dev/null
      cmake --build --preset dev -j 2 --target zunmerge
    fi
    bash scripts/windows-e2e.sh build/dev/app/cli/zunmerge build/windows/app/cli/zunmerge.exe
    # The zip and the installer: what they hold, installed and uninstalled under wine.
    bash scripts/check-windows-packages.sh
  fi
done
