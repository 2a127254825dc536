#!/usr/bin/env bash
# Pictures of the window for the documentation: builds zunmerge-gui, starts it under a virtual
# X server (so the installed fonts render as on a desktop) and lets it save its own picture:
# docs/window.png (tab "数据合并") and docs/window-repair.png (tab "数据修正").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build="${BUILD_DIR:-build/dev}"
cmake --preset dev -B "$build" >/dev/null
cmake --build "$build" -j 2 --target zunmerge-gui
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p docs
# An empty program folder: no stored paths, no text pairs.
export ZUNMERGE_HOME="$home"
unset QT_QPA_PLATFORM
xvfb-run -a "$build/app/gui/zunmerge-gui" --screenshot docs/window.png --tab 0
xvfb-run -a "$build/app/gui/zunmerge-gui" --screenshot docs/window-repair.png --tab 2
echo "saved docs/window.png and docs/window-repair.png" >&2
