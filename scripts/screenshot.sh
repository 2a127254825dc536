#!/usr/bin/env bash
# Pictures of the window for the documentation: builds zunmerge-gui, starts it under a virtual
# X server (so the installed fonts render as on a desktop) and lets it save its own picture:
# docs/window.png (tab "数据合并") and docs/window-repair.png (tab "数据修正"). Then the same for
# the native Windows window, zunmerge-gui.exe under wine: docs/window-windows.png.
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

# The Windows window, in a throw-away wine prefix that draws through wine's X11 driver on a
# virtual X server, started from an empty program folder of its own.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target zunmerge-gui
wine_home="$(mktemp -d)"
trap 'rm -rf "$home" "$wine_home"' EXIT
mkdir "$wine_home/program"
cp build/windows/app/win32/zunmerge-gui.exe "$wine_home/program/"
WINEPREFIX="$wine_home/prefix" cmake/wine-run.sh --display "$wine_home/program/zunmerge-gui.exe" \
  --screenshot "$wine_home/window.bmp" --tab 0
# (wine-run.sh --display names its prefix with "-display"; its server saves it before it goes.)
WINEPREFIX="$wine_home/prefix-display" wineserver -w
python3 scripts/bmp_to_png.py "$wine_home/window.bmp" docs/window-windows.png
echo "saved docs/window.png, docs/window-repair.png and docs/window-windows.png" >&2
