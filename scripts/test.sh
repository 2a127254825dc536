#!/usr/bin/env bash
# Set-up, build and every test: the development build (warnings as errors), then the
# sanitizer build (address, undefined behaviour).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
presets=("${@:-dev asan}")
for preset in ${presets[@]}; do
  echo "=== $preset ===" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 2
  ctest --preset "$preset"
  if [ "$preset" = dev ]; then
    # The report pages in headless Chromium, and the dry run from the command line.
    command -v node >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm >/dev/null; }
    bash tests/browser/run.sh build/dev/app/cli/zunmerge
  fi
done
