#!/usr/bin/env bash
# Builds the release for Windows operators: dist/zunmerge-<version>-windows-x64.zip with
# zunmerge.exe, a sample RUN.ini and README.txt (Chinese and English, UTF-8 with a BOM).
# zunmerge.exe must need no DLL beyond Windows' own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 --target zunmerge
# The version has one source: project(VERSION) in CMakeLists.txt, as the build saw it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
[ -n "$version" ] || { echo "no project version in build/windows/CMakeCache.txt" >&2; exit 1; }
exe=build/windows/app/cli/zunmerge.exe

# Only DLLs that every Windows 10/11 x64 installation has.
system_dlls='^(kernel32|user32|advapi32|shell32|ole32|msvcrt|ws2_32|bcrypt|ntdll|shlwapi|crypt32|secur32)\.dll$'
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
bad=$(echo "$dlls" | tr 'A-Z' 'a-z' | grep -Ev "$system_dlls" || true)
if [ -n "$bad" ]; then
  echo "zunmerge.exe needs DLLs that Windows does not have: $bad" >&2
  exit 1
fi

name="zunmerge-$version-windows-x64"
stage="build/windows/package/$name"
rm -rf "build/windows/package"
mkdir -p "$stage" dist
cp "$exe" "$stage/zunmerge.exe"
x86_64-w64-mingw32-strip "$stage/zunmerge.exe"
cp packaging/windows/RUN.ini "$stage/RUN.ini"
sed "s/{version}/$version/" packaging/windows/README.txt >"$stage/README.txt"
rm -f "dist/$name.zip"
(cd build/windows/package && zip -q -X -r "../../../dist/$name.zip" "$name")
echo "dist/$name.zip ($(stat -c %s "dist/$name.zip") bytes): $(echo $dlls | tr '\n' ' ')" >&2
