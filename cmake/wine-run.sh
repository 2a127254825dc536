#!/bin/sh
# Runs a Windows executable under wine, headless and quiet, with a wine prefix of its own
# inside the build folder (WINEPREFIX may be set by the caller), never in the home folder.
# With --display first, a program that opens windows runs on a virtual X server (xvfb-run), so
# that wine's X11 driver creates and draws them as on a desktop; it gets a prefix of its own
# beside the headless one, since a prefix's desktop keeps the display it started with.
display=false
if [ "$1" = --display ]; then
  display=true
  shift
fi
exe="$1"
shift
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$exe")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" = / ] && dir=$(cd "$(dirname "$exe")" && pwd)
  WINEPREFIX="$dir/wineprefix"
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if command -v wine64 >/dev/null 2>&1; then wine=wine64; else wine=wine; fi
if "$display"; then
  export WINEPREFIX="$WINEPREFIX-display"
  exec xvfb-run -a "$wine" "$exe" "$@"
fi
export WINEPREFIX DISPLAY=
exec "$wine" "$exe" "$@"
