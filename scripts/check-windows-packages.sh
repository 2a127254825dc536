#!/usr/bin/env bash
# Builds the Windows packages (scripts/package-windows.sh) and checks what they hold and do:
#  - the zip holds exactly the window, the command line, RUN.ini and README.txt;
#  - a second build gives the same bytes;
#  - the installer, run silently under wine in a throw-away wine prefix, puts the window, the
#    command line and README.txt (the zip's own bytes) and an uninstaller in the per-user
#    program folder, a Start-menu shortcut to the window and an uninstall entry; the installed
#    zunmerge.exe runs and prints the version;
#  - the uninstaller, run silently, removes all of it, the emptied folder too;
#  - installed again over itself with the operator's files in the program folder (!Config.ini,
#    Config.ini, a repair output, a copy of an old program), the installer leaves those files
#    as they are, and the uninstaller removes what was installed and keeps them and the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# Both builds take the same time, also where there is no commit to take it from.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
bash scripts/package-windows.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
name="zunmerge-$version-windows-x64"
zip="$root/dist/$name.zip"
setup="$root/dist/zunmerge-$version-setup.exe"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- The zip ---------------------------------------------------------------------------------
expected=$(printf '%s\n' "$name/" "$name/README.txt" "$name/RUN.ini" "$name/zunmerge-gui.exe" \
  "$name/zunmerge.exe")
actual=$(unzip -Z1 "$zip" | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "the zip holds:"$'\n'"$actual"$'\n'"instead of:"$'\n'"$expected"
[ -s "$setup" ] || fail "no installer $setup"

sums=$(sha256sum "$zip" "$setup")
log=$(mktemp /tmp/zunmerge-package.XXXXXX)
bash scripts/package-windows.sh >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
rm -f "$log"
[ "$(sha256sum "$zip" "$setup")" = "$sums" ] || fail "a second build gives other packages"

# ---- The installer under wine ------------------------------------------------------------------
WINEPREFIX=$(mktemp -d /tmp/zunmerge-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
unpacked=$(mktemp -d /tmp/zunmerge-zip.XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$unpacked"
}
trap cleanup EXIT
win() { "$root/cmake/wine-run.sh" "$@"; }
# NSIS installers and uninstallers may return before their work is done (an uninstaller runs a
# copy of itself from the temporary folder): wait until every program of the prefix has ended.
win_wait() {
  local rc=0
  win "$@" || rc=$?
  wineserver -w
  return $rc
}
win wineboot -i >/dev/null 2>&1 || { echo "wine could not create a prefix in $WINEPREFIX" >&2; exit 1; }
wineserver -w
unzip -q "$zip" -d "$unpacked"

winvar() { win cmd /c echo "%$1%" | tr -d '\r'; }
unix_path() { win winepath -u "$1" | tr -d '\r' | sed 's#/$##'; }
instdir="$(winvar LOCALAPPDATA)\\Programs\\zunmerge"
dir=$(unix_path "$instdir")
shortcut=$(unix_path "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\zunmerge")
shortcut="$shortcut/zunmerge.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\zunmerge'
reg_value() { win reg query "$key" /v "$1" | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"; }
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

check_installed() {  # STEP
  local step=$1 file
  [ "$(listing "$dir" | grep -E '^\./(zunmerge-gui\.exe|zunmerge\.exe|README\.txt|uninstall\.exe)$')" \
    = "$(printf '%s\n' ./README.txt ./uninstall.exe ./zunmerge-gui.exe ./zunmerge.exe)" ] ||
    fail "$step: the program folder $dir holds: $(listing "$dir" 2>&1 | tr '\n' ' ')"
  for file in zunmerge-gui.exe zunmerge.exe README.txt; do
    cmp -s "$dir/$file" "$unpacked/$name/$file" || fail "$step: $file is not the zip's"
  done
  local out
  out=$(win "$dir/zunmerge.exe" --version 2>&1 | tr -d '\r') || fail "$step: zunmerge.exe --version failed"
  grep -qF "$version" <<<"$out" || fail "$step: zunmerge.exe --version printed: $out"
  [ -f "$shortcut" ] || fail "$step: no Start-menu shortcut $shortcut"
  # The link names its target in full, in the ANSI part of the file.
  strings -a "$shortcut" 2>/dev/null | grep -F "$instdir\\zunmerge-gui.exe" >/dev/null ||
    fail "$step: the shortcut does not lead to $instdir\\zunmerge-gui.exe"
  [ "$(reg_value InstallLocation)" = "$instdir" ] ||
    fail "$step: uninstall entry's InstallLocation: '$(reg_value InstallLocation)'"
  [ "$(reg_value QuietUninstallString)" = "\"$instdir\\uninstall.exe\" /S" ] ||
    fail "$step: uninstall entry's QuietUninstallString: '$(reg_value QuietUninstallString)'"
  [ "$(reg_value DisplayVersion)" = "$version" ] ||
    fail "$step: uninstall entry's DisplayVersion: '$(reg_value DisplayVersion)'"
}
check_uninstalled() {  # STEP
  local step=$1 file
  for file in zunmerge-gui.exe zunmerge.exe README.txt uninstall.exe; do
    [ ! -e "$dir/$file" ] || fail "$step: $file is still there"
  done
  [ ! -e "$shortcut" ] || fail "$step: the Start-menu shortcut is still there"
  [ ! -e "$(dirname "$shortcut")" ] || fail "$step: the Start-menu folder is still there"
  win reg query "$key" >/dev/null 2>&1 && fail "$step: the uninstall entry is still there"
  return 0
}

# A clean install and uninstall leave nothing behind.
win_wait "$setup" /S || fail "the installer failed (exit code $?)"
check_installed "first install"
win_wait "$dir/uninstall.exe" /S || fail "the uninstaller failed (exit code $?)"
check_uninstalled "uninstall"
[ ! -e "$dir" ] || fail "uninstall: the emptied program folder is still there"

# The operator's files in the program folder outlive a second install and the uninstaller.
win_wait "$setup" /S || fail "the installer failed (exit code $?)"
printf '[Path]\r\nPrimaryIdPath=D:\\a\\ID.DB\r\n' >"$dir/!Config.ini"
printf 'a.txt|<==|b.txt\r\n' >"$dir/Config.ini"
mkdir "$dir/修复结果"
printf 'repaired' >"$dir/修复结果/Zun.DB"
cp "$dir/zunmerge.exe" "$dir/zunmerge-old.exe"
operator=(./!Config.ini ./Config.ini ./zunmerge-old.exe ./修复结果 ./修复结果/Zun.DB)
kept=$(cd "$dir" && sha256sum ./!Config.ini ./Config.ini ./zunmerge-old.exe ./修复结果/Zun.DB)
win_wait "$setup" /S || fail "the second installer failed (exit code $?)"
check_installed "install over an install"
[ "$(cd "$dir" && sha256sum ./!Config.ini ./Config.ini ./zunmerge-old.exe ./修复结果/Zun.DB)" \
  = "$kept" ] || fail "the second install changed the operator's files"
win_wait "$dir/uninstall.exe" /S || fail "the uninstaller failed (exit code $?)"
check_uninstalled "uninstall with operator files"
[ "$(listing "$dir")" = "$(printf '%s\n' "${operator[@]}" | LC_ALL=C sort)" ] ||
  fail "uninstall with operator files: the program folder holds: $(listing "$dir" | tr '\n' ' ')"
[ "$(cd "$dir" && sha256sum ./!Config.ini ./Config.ini ./zunmerge-old.exe ./修复结果/Zun.DB)" \
  = "$kept" ] || fail "the uninstaller changed the operator's files"

if ((failures)); then
  echo "$failures check(s) of the Windows packages failed" >&2
  exit 1
fi
echo "Windows packages: the zip, the installer and the uninstaller hold and do what they should" >&2
