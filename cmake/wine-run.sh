#!/bin/sh
# Runs a Windows executable under wine, headless and quiet, with a wine prefix of its own
# inside the build folder (WINEPREFIX may be set by the caller), never in the home folder.
exe="$1"
shift
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$exe")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ "$dir" = / ] && dir=$(cd "$(dirname "$exe")" && pwd)
  WINEPREFIX="$dir/wineprefix"
fi
export WINEPREFIX
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if command -v wine64 >/dev/null 2>&1; then wine=wine64; else wine=wine; fi
exec "$wine" "$exe" "$@"
