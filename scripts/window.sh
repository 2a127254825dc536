#!/usr/bin/env bash
# Set-up, build, then start the window (needs a display; under no display use
# `xvfb-run -a bash scripts/window.sh`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j 2 --target zunmerge-gui
exec build/dev/app/gui/zunmerge-gui "$@"
