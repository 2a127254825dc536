#!/usr/bin/env bash
# Builds the release for Windows operators:
#  - dist/zunmerge-<version>-windows-x64.zip with zunmerge.exe (command line), zunmerge-gui.exe
#    (the window), a sample RUN.ini and README.txt (Chinese and English, UTF-8 with a BOM);
#  - dist/zunmerge-<version>-setup.exe, a per-user installer (no administrator rights) of
#    zunmerge-gui.exe, zunmerge.exe and README.txt with a Start-menu shortcut to the window and
#    an uninstaller (packaging/windows/zunmerge.nsi).
# Neither program may need a DLL beyond Windows' own. The packages carry the time of the last
# commit (or SOURCE_DATE_EPOCH) and no other, so the same build gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target zunmerge zunmerge-gui
# The version has one source: project(VERSION) in CMakeLists.txt, as the build saw it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
[ -n "$version" ] || { echo "no project version in build/windows/CMakeCache.txt" >&2; exit 1; }
cli=build/windows/app/cli/zunmerge.exe
gui=build/windows/app/win32/zunmerge-gui.exe

# Only DLLs that every Windows 10/11 x64 installation has.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|msvcrt|ws2_32|bcrypt|ntdll|shlwapi|crypt32|secur32|comctl32|comdlg32|uxtheme)\.dll$'
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' '; }
for exe in "$cli" "$gui"; do
  bad=$(imports "$exe" | tr ' ' '\n' | sed '/^$/d' | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
  if [ -n "$bad" ]; then
    echo "$(basename "$exe") needs DLLs that Windows does not have: $bad" >&2
    exit 1
  fi
done

# strip writes this time into the programs' headers, makensis and zip take the files' times.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
name="zunmerge-$version-windows-x64"
stage="build/windows/package/$name"
rm -rf "build/windows/package"
mkdir -p "$stage" dist
for exe in "$cli" "$gui"; do
  cp "$exe" "$stage/"
  x86_64-w64-mingw32-strip "$stage/$(basename "$exe")"
done
cp packaging/windows/RUN.ini "$stage/RUN.ini"
sed "s/{version}/$version/g" packaging/windows/README.txt >"$stage/README.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage" "$stage"/*

zip="dist/$name.zip"
rm -f "$zip"
(cd build/windows/package && find "$name" | LC_ALL=C sort | zip -q -X -@ "../../../$zip")

setup="dist/zunmerge-$version-setup.exe"
rm -f "$setup"
makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$PWD/$stage" \
  -DOUTFILE="$PWD/$setup" packaging/windows/zunmerge.nsi >/dev/null

echo "$zip ($(stat -c %s "$zip") bytes)" >&2
echo "$setup ($(stat -c %s "$setup") bytes)" >&2
echo "zunmerge.exe imports: $(imports "$cli")" >&2
echo "zunmerge-gui.exe imports: $(imports "$gui")" >&2
