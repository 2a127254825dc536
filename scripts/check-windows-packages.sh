#!/usr/bin/env bash
# Builds the Windows packages (scripts/package-windows.sh) and checks what they hold and do:
#  - the zip holds exactly the window, the command line, RUN.ini and README.txt;
#  - a second build gives the same bytes;
#  - the installer, run silently under wine in a throw-away wine prefix, puts the window, the
#    command line and README.txt (the zip's own bytes) and an uninstaller in the per-user
#    program folder, a Start-menu shortcut to the window and an uninstall entry; the installed
#    zunmerge.exe runs and prints the version;
#  - the uninstaller, run silently, removes all of it, the emptied folder too;
#  - the same into a folder the operator chose, with a Chinese name and a blank; installing
#    again without naming a folder goes to that one;
#  - the installer speaks Chinese under a Chinese locale, English under another (the shortcut's
#    description shows which);
#  - installed again over itself with the operator's files in the program folder (!Config.ini,
#    Config.ini, a repair output, a copy of an old program), the installer leaves those files
#    as they are, and the uninstaller removes what was installed and keeps them and the folder;
#  - an uninstaller started through drive Z: (another spelling of its folder) removes the
#    shortcut and the uninstall entry too.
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
default_instdir="$(winvar LOCALAPPDATA)\\Programs\\zunmerge"
shortcut=$(unix_path "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\zunmerge")
shortcut="$shortcut/zunmerge.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\zunmerge'
# The uninstall entry's text values, NAME=VALUE a line (exported: reg query would print in the
# console's code page).
uninstall_entry() {
  rm -f "$WINEPREFIX/drive_c/entry.reg"
  win reg export "$key" 'C:\entry.reg' /y >/dev/null 2>&1 || return 0
  python3 - "$WINEPREFIX/drive_c/entry.reg" <<'PY'
import re, sys
for line in open(sys.argv[1], encoding="utf-16").read().splitlines():
    m = re.fullmatch(r'"([^"]+)"="(.*)"', line)
    if m:
        print(m.group(1) + "=" + re.sub(r"\\(.)", r"\1", m.group(2)))
PY
}
entry_value() { sed -n "s/^$2=//p" <<<"$1"; }  # ENTRY NAME
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
# The installer follows the language of the user's Windows, which wine takes from the locale
# (a locale this machine lacks still sets wine's language, but then wine passes only ASCII in
# command lines: a Chinese folder goes with C.UTF-8).
install() {  # LOCALE [FOLDER]
  local locale=$1 folder=${2:-} rc=0
  if [ -n "$folder" ]; then
    # /D= is read only unquoted and last, so the command line goes through cmd as it is.
    env LANG="$locale" LC_ALL="$locale" "$root/cmake/wine-run.sh" cmd /c \
      "$(win winepath -w "$setup" | tr -d '\r') /S /D=$folder" || rc=$?
  else
    env LANG="$locale" LC_ALL="$locale" "$root/cmake/wine-run.sh" "$setup" /S || rc=$?
  fi
  wineserver -w
  ((rc == 0)) || fail "the installer failed (exit code $rc)"
}
uninstall() {
  win_wait "$dir/uninstall.exe" /S || fail "the uninstaller failed (exit code $?)"
}
# The shortcut holds its target folder by folder and its description, in UTF-16.
shortcut_holds() {  # DESCRIPTION TARGET
  python3 - "$shortcut" "$@" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
description, target = sys.argv[2], sys.argv[3]
at = 0
for part in target.split("\\")[1:]:
    at = data.find(part.encode("utf-16-le"), at)
    if at < 0:
        sys.exit(f"the shortcut does not lead to {target}")
if description.encode("utf-16-le") not in data:
    sys.exit(f"the shortcut's description is not '{description}'")
PY
}

check_installed() {  # STEP DESCRIPTION
  local step=$1 description=$2 file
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
  out=$(shortcut_holds "$description" "$instdir\\zunmerge-gui.exe" 2>&1) || fail "$step: $out"
  local entry
  entry=$(uninstall_entry)
  [ "$(entry_value "$entry" InstallLocation)" = "$instdir" ] &&
    [ "$(entry_value "$entry" UninstallString)" = "\"$instdir\\uninstall.exe\"" ] &&
    [ "$(entry_value "$entry" QuietUninstallString)" = "\"$instdir\\uninstall.exe\" /S" ] &&
    [ "$(entry_value "$entry" DisplayVersion)" = "$version" ] ||
    fail "$step: the uninstall entry holds:"$'\n'"$entry"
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
english="game-server data merge tool"
chinese="游戏服务器数据合并工具"

# A clean install and uninstall leave nothing behind.
instdir=$default_instdir dir=$(unix_path "$instdir")
install zh_CN.UTF-8
check_installed "first install" "$chinese"
uninstall
check_uninstalled "uninstall"
[ ! -e "$dir" ] || fail "uninstall: the emptied program folder is still there"

# A folder the operator chose, with a Chinese name and a blank (as a Chinese user name gives);
# installing again without naming a folder goes to the same one.
instdir='C:\服务器 工具\zunmerge' dir=$(unix_path "$instdir")
install C.UTF-8 "$instdir"
check_installed "install into a chosen folder" "$english"
install C.UTF-8
check_installed "install again into the chosen folder" "$english"
[ ! -e "$(unix_path "$default_instdir")" ] || fail "the second install went to $default_instdir"
uninstall
check_uninstalled "uninstall from the chosen folder"
[ ! -e "$dir" ] || fail "uninstall from the chosen folder: the emptied folder is still there"

# The operator's files in the program folder outlive a second install and the uninstaller.
instdir=$default_instdir dir=$(unix_path "$instdir")
install C.UTF-8
printf '[Path]\r\nPrimaryIdPath=D:\\a\\ID.DB\r\n' >"$dir/!Config.ini"
printf 'a.txt|<==|b.txt\r\n' >"$dir/Config.ini"
mkdir "$dir/修复结果"
printf 'repaired' >"$dir/修复结果/Zun.DB"
cp "$dir/zunmerge.exe" "$dir/zunmerge-old.exe"
operator=(./!Config.ini ./Config.ini ./zunmerge-old.exe ./修复结果 ./修复结果/Zun.DB)
operator_sums() { (cd "$dir" && sha256sum ./!Config.ini ./Config.ini ./zunmerge-old.exe ./修复结果/Zun.DB); }
kept=$(operator_sums)
install zh_CN.UTF-8
check_installed "install over an install" "$chinese"
[ "$(operator_sums)" = "$kept" ] || fail "the second install changed the operator's files"
uninstall
check_uninstalled "uninstall with operator files"
[ "$(listing "$dir")" = "$(printf '%s\n' "${operator[@]}" | LC_ALL=C sort)" ] ||
  fail "uninstall with operator files: the program folder holds: $(listing "$dir" | tr '\n' ' ')"
[ "$(operator_sums)" = "$kept" ] || fail "the uninstaller changed the operator's files"

# An uninstaller started through another spelling of its folder (wine's drive Z:, the root of
# the Unix file system) removes the shortcut and the uninstall entry all the same. The folder's
# Unix path is taken without wine's "dosdevices/c:" link, whose ":" no Windows path may hold.
rm -rf "$dir"
install C.UTF-8
check_installed "install before an uninstall through drive Z:" "$english"
win_wait "Z:$(realpath "$dir" | tr / '\\')\\uninstall.exe" /S ||
  fail "the uninstaller through drive Z: failed (exit code $?)"
check_uninstalled "uninstall through drive Z:"
[ ! -e "$dir" ] || fail "uninstall through drive Z:: the emptied program folder is still there"

if ((failures)); then
  echo "$failures check(s) of the Windows packages failed" >&2
  exit 1
fi
echo "Windows packages: the zip, the installer and the uninstaller hold and do what they should" >&2
