#!/usr/bin/env bash
# The Windows build against the Linux build, end to end, under wine:
#  - both merge the same generated sets (with characters and guilds named aux, Con.x, a:b, x?y
#    and the device names CONIN$, conout$.x, COM1, nul.txt, and stray files COM1.DB, CONOUT$.DB
#    in a storage folder) with the same --clock; the save directories, the counter files, the
#    exit codes and the messages must be the same (paths aside);
#  - a device named as a source database, and a folder where the run writes Hum.DB, are refused
#    alike;
#  - the Windows run creates and changes nothing outside its save directory and counter file,
#    and no file of the awkward names;
#  - check and repair of a damaged Zun.DB give the same exit codes, messages and files;
#  - every path on the command line goes through a folder with a Chinese name and a blank;
#  - a save folder in the "\\?\" form completes, and verify of it finds what it finds in the other;
#  - each build refuses a save folder locked by the other, whether that run is alive or was
#    killed, and takes over the lock of its own killed run;
#  - a character named as the short (8.3) name of another storage file: the builds differ (see
#    there): Linux carries both files, Windows ends with exit 2 naming both, losing nothing;
#  - links of the Linux file system: a linked save folder or 无限仓库 is refused, and nothing is
#    written through a linked output file (both refuse a save folder holding one).
#  - names with a backslash in a save folder ("..\..\secondary\Zun.DB" in 无限仓库/): both refuse
#    the folder and delete nothing; verify names them and reads nothing through them.
# Usage: scripts/windows-e2e.sh [LINUX_ZUNMERGE] [ZUNMERGE_EXE]
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath "${1:-build/dev/app/cli/zunmerge}")
exe=$(realpath "${2:-build/windows/app/cli/zunmerge.exe}")
root=$(pwd)
work="$root/build/windows/e2e/数据 样本"
rm -rf "$root/build/windows/e2e"
mkdir -p "$work"
export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wineprefix}" WINEDEBUG=-all
# Both builds speak one language, whatever this machine's locale and wine's UI language say.
export ZUNMERGE_LANG=en
clock="2026-12-12 12:00:00"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
win() { "$root/cmake/wine-run.sh" "$exe" "$@"; }
# A path of this machine as wine shows it: drive Z: is the root folder.
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# Messages with the run's own paths written the same way on both sides, and the platforms' own
# words for a special file.
normalize() { sed -e 's#设备、管道或其他特殊文件#FIFO、设备或其他特殊文件#' -e 's#\\\\?\\##g' -e "s#Z:\\\\#/#g" -e 's#\\#/#g' -e 's# in [0-9.]* s$# in T s#' -e "s#$work/##g" -e 's#save-win#save-X#g; s#save-linux#save-X#g; s#setup-win#setup-X#g; s#setup-linux#setup-X#g; s#repair-win#repair-X#g; s#repair-linux#repair-X#g; s#save-long#save-X#g'; }
same_output() {  # NAME: compares out/err/rc of NAME-linux and NAME-win
  local name=$1
  for part in rc out err; do
    if ! diff <(normalize <"$work/$name-linux.$part") <(normalize <"$work/$name-win.$part") >"$work/$name.$part.diff"; then
      fail "$name: $part differs between Linux and Windows (see $work/$name.$part.diff)"
    fi
  done
}

# Sample sets, with side files of the awkward names that only Linux can hold as files.
"$linux" gen --out "$work/sets" --accounts 300 --seed 5 --awkward-names >/dev/null
sec="$work/sets/secondary"
some_storage=$(ls "$sec/Market_Storage/" | head -n 1)
for name in aux Con.x a:b 'x?y' 'CONIN$' 'conout$.x' COM1 nul.txt; do
  cp "$sec/Market_Storage/$some_storage" "$sec/Market_Storage/$name.DB"
done
# Device names that no character holds: on Windows such a file is the device, never to be opened.
for name in COM1 'CONOUT$' 'conin$' LPT1; do
  cp "$sec/Market_Storage/$some_storage" "$work/sets/primary/Market_Storage/$name.DB"
done
for guild in aux a:b 'CONIN$'; do
  printf '#公告\n+aux\n+x?y\n' >"$sec/GuildBase/Guilds/$guild.txt"
  printf '[Guild]\nLevel=1\n' >"$sec/GuildBase/Guilds/$guild.ini"
done

# One RUN.ini, text-pair file and counter file per side; the Windows ones name Windows paths. The
# files keep the UTF-8 mark: without it, names such as 任务.txt read as GBK too and are refused.
python3 - "$work" <<'PY'
import sys, shutil, os
work = sys.argv[1]
sets = os.path.join(work, "sets")
ini = open(os.path.join(sets, "run.ini"), encoding="utf-8-sig").read()
pairs = open(os.path.join(sets, "text-pairs.txt"), encoding="utf-8-sig").read()
def winpath(p):
    return "Z:" + p.replace("/", "\\")
for side in ("linux", "win"):
    os.makedirs(os.path.join(work, "setup-" + side))
    shutil.copy(os.path.join(sets, "!Setup.txt"), os.path.join(work, "setup-" + side, "!Setup.txt"))
    lines = []
    for line in ini.splitlines():
        key, eq, value = line.partition("=")
        if key == "SavePath":
            value = os.path.join(work, "save-" + side) + "/"
        elif key == "SetupPath":
            value = os.path.join(work, "setup-" + side, "!Setup.txt")
        if side == "win" and value.startswith("/"):
            value = winpath(value)
        lines.append(key + eq + value if eq else line)
    open(os.path.join(work, "run-" + side + ".ini"), "w", encoding="utf-8-sig").write("\n".join(lines) + "\n")
    p = pairs
    if side == "win":
        p = "\n".join("|<==|".join(winpath(x) for x in l.split("|<==|")) for l in pairs.splitlines()) + "\n"
    open(os.path.join(work, "pairs-" + side + ".txt"), "w", encoding="utf-8-sig").write(p)
PY

snapshot() {  # every file outside the Windows run's own outputs, with size and time
  (cd "$work" && find . -mindepth 1 -path ./save-win -prune -o -path ./setup-win -prune -o -name '*.linux' -prune \
    -o -name '*-win.*' -prune -o -name '*.diff' -prune -o -printf '%p %s %T@\n' | sort)
}

# Merge on both sides.
set +e
"$linux" merge --settings "$work/run-linux.ini" --text-pairs "$work/pairs-linux.txt" --clock "$clock" \
  >"$work/merge-linux.out" 2>"$work/merge-linux.err"
echo $? >"$work/merge-linux.rc"
before=$(snapshot)
win merge --settings "$(winpath "$work/run-win.ini")" --text-pairs "$(winpath "$work/pairs-win.txt")" \
  --clock "$clock" >"$work/merge-win.out" 2>"$work/merge-win.err"
echo $? >"$work/merge-win.rc"
after=$(snapshot)
set -e
[ "$(cat "$work/merge-linux.rc")" = 0 ] || fail "the Linux merge ended with $(cat "$work/merge-linux.rc")"
same_output merge
diff -r -x zunmerge-run.json "$work/save-linux" "$work/save-win" >"$work/save.diff" ||
  fail "the save directories differ (see $work/save.diff)"
# The completion records differ only in the settings, which hold each run's own paths.
python3 - "$work/save-linux/zunmerge-run.json" "$work/save-win/zunmerge-run.json" <<'EOF' ||
import json, sys
a, b = (json.load(open(p, encoding="utf-8-sig")) for p in sys.argv[1:])
for record in (a, b):
    record.pop("settings")
sys.exit(a != b)
EOF
  fail "the completion records differ beyond their settings"
diff "$work/setup-linux/!Setup.txt" "$work/setup-win/!Setup.txt" >/dev/null || fail "the counter files differ"
[ "$before" = "$after" ] || fail "the Windows run changed something outside its save directory: $(diff <(echo "$before") <(echo "$after") | head -n 5)"
awkward=$(find "$work/save-win" "$work/save-linux" \( -iname 'aux.*' -o -iname 'con.*' -o -name 'a:b*' -o -name '*[?]*' -o -name 'a' \
  -o -iname 'conin$*' -o -iname 'conout$*' -o -iname 'com1*' -o -iname 'lpt1*' -o -iname 'nul.*' \) | head -n 5)
[ -z "$awkward" ] || fail "files of awkward names were written: $awkward"
[ "$(find "$work/save-win" -type f | wc -l)" -gt 10 ] || fail "the Windows save directory is nearly empty"
grep -q 'storage files not carried: the name cannot name a file: [1-9]' "$work/merge-win.out" ||
  fail "the Windows summary does not name the storage files it could not carry"
grep -q 'guild member and settings files not carried: the name cannot name a file: [1-9]' "$work/merge-win.out" ||
  fail "the Windows summary does not name the guilds whose files it could not carry"

# A device named as a source database is refused, without being opened, as on Linux; so is a
# folder where the run writes Hum.DB.
refused_run() {  # NAME SIDE: merges with run-SIDE-NAME.ini into NAME-SIDE.{out,err,rc}
  local name=$1 side=$2 ini="$work/run-$2-$1.ini"
  [ "$side" = win ] && ini=$(winpath "$ini")
  set +e
  if [ "$side" = win ]; then
    win merge --settings "$ini" --clock "$clock" >"$work/$name-win.out" 2>"$work/$name-win.err"
  else
    "$linux" merge --settings "$ini" --clock "$clock" >"$work/$name-linux.out" 2>"$work/$name-linux.err"
  fi
  echo $? >"$work/$name-$side.rc"
  set -e
}
for side in linux win; do
  mkdir -p "$work/folder-save-$side/Hum.DB"
  touch "$work/folder-save-$side/keep.txt"
  hum="$work/sets/primary/COM1"
  [ "$side" = win ] && hum=$(winpath "$hum")
  sed "s#^PrimaryHumPath=.*#PrimaryHumPath=${hum//\\/\\\\}#" "$work/run-$side.ini" >"$work/run-$side-device.ini"
  save="$work/folder-save-$side/"
  [ "$side" = win ] && save=$(winpath "$save")
  sed "s#^SavePath=.*#SavePath=${save//\\/\\\\}#" "$work/run-$side.ini" >"$work/run-$side-folder.ini"
  refused_run device "$side"
  refused_run folder "$side"
done
sed -i 's#folder-save-win#folder-save-X#g; s#folder-save-linux#folder-save-X#g' "$work"/folder-*.out "$work"/folder-*.err
[ "$(cat "$work/device-linux.rc")" = 1 ] || fail "a device as Hum.DB was not refused (exit $(cat "$work/device-linux.rc"))"
same_output device
grep -q 'Hum.DB/' "$work/folder-linux.err" || fail "a folder named Hum.DB was not named as foreign to the save folder"
same_output folder

# A character named as the 8.3 short name of another character's storage file. Windows gives
# each long name a short alias (wine: "__X~~VXN.DB" for "星龙x.DB"); Linux has none. So the two
# builds must NOT end alike here:
#  - Linux: the names are two files; the run completes (exit 0) with both storage files;
#  - Windows: the second name is the file the run already wrote; the run ends with exit 2 naming
#    both, leaving that file as the primary character's (the same bytes as the Linux run's), and
#    the sources and the counter file as they were.
# A secondary character with a storage file of its own (a name the primary set does not hold) is
# renamed in a copy of the sets to the alias of a primary storage file with a Chinese name.
rm -rf "$work/sets-alias"
cp -r "$work/sets" "$work/sets-alias"
picked=$(python3 - "$work/sets-alias" <<'PY'
import os, sys
sets = sys.argv[1]
def names(db, size):
    data = open(db, "rb").read()
    out = []
    for at in range(124, len(data) - size + 1, size):
        n = data[at + 28]
        out.append(data[at + 29:at + 29 + n])
    return out
primary = set(names(os.path.join(sets, "primary/Hum.DB"), 72))
p_store = sorted(os.listdir(os.path.join(sets, "primary/Market_Storage")))
s_store = sorted(os.listdir(os.path.join(sets, "secondary/Market_Storage")))
p_file = next(f for f in p_store if not f.isascii() and f[:-3].encode("gbk") in primary)
s_file = next(f for f in s_store if f.isascii() and f not in p_store and f.endswith(".DB")
              and f[:-3].encode("gbk") not in primary)
print(p_file)
print(s_file)
PY
)
alias_primary=$(sed -n 1p <<<"$picked")
alias_from=$(sed -n 2p <<<"$picked")
short=$("$root/cmake/wine-run.sh" cmd /c dir /x "$(winpath "$work/sets-alias/primary/Market_Storage/$alias_primary")" 2>/dev/null |
  tr -d '\r' | grep -E '^[0-9]' | grep -o '[^ ]*~[^ ]*' | head -n 1 || true)
if [ -z "$short" ]; then
  fail "wine gives $alias_primary no short name"
else
  alias=${short%.*}
  python3 - "$work/sets-alias/secondary" "${alias_from%.DB}" "$alias" <<'PY'
import os, sys
folder, old, new = sys.argv[1], sys.argv[2].encode("gbk"), sys.argv[3].encode("gbk")
for db, size in (("Hum.DB", 72), ("Zun.DB", 6987)):
    data = bytearray(open(os.path.join(folder, db), "rb").read())
    for at in range(124, len(data) - size + 1, size):
        for field in (12, 28):  # the name the record is filed under, and the character's name
            if data[at + field + 1:at + field + 1 + data[at + field]] == old:
                data[at + field:at + field + 15] = bytes([len(new)]) + new.ljust(14, b"\0")
    open(os.path.join(folder, db), "wb").write(data)
os.rename(os.path.join(folder, "Market_Storage", old.decode("gbk") + ".DB"),
          os.path.join(folder, "Market_Storage", new.decode("gbk") + ".DB"))
PY
  for side in linux win; do
    mkdir -p "$work/setup-alias-$side"
    cp "$work/sets/!Setup.txt" "$work/setup-alias-$side/!Setup.txt"
    python3 - "$work" "$side" <<'PY'
import os, sys
work, side = sys.argv[1:]
def native(p):
    return "Z:" + p.replace("/", "\\") if side == "win" else p
lines = []
for line in open(os.path.join(work, "run-" + side + ".ini"), encoding="utf-8-sig").read().splitlines():
    key, eq, value = line.partition("=")
    value = value.replace(native(work + "/sets/"), native(work + "/sets-alias/"))
    if key == "SavePath":
        value = native(work + "/save-alias-" + side + "/")
    elif key == "SetupPath":
        value = native(work + "/setup-alias-" + side + "/!Setup.txt")
    lines.append(key + eq + value if eq else line)
open(os.path.join(work, "run-" + side + "-alias.ini"), "w", encoding="utf-8-sig").write("\n".join(lines) + "\n")
PY
  done
  sources_before=$(cd "$work/sets-alias" && find . -type f -exec sha256sum {} + | sort)
  refused_run alias linux
  refused_run alias win
  sources_after=$(cd "$work/sets-alias" && find . -type f -exec sha256sum {} + | sort)
  store_linux="$work/save-alias-linux/无限仓库"
  [ "$(cat "$work/alias-linux.rc")" = 0 ] && [ -f "$store_linux/$alias_primary" ] && [ -f "$store_linux/$alias.DB" ] ||
    fail "alias: the Linux run (exit $(cat "$work/alias-linux.rc")) did not carry both $alias_primary and $alias.DB"
  [ "$(cat "$work/alias-win.rc")" = 2 ] && grep -qF "$alias_primary" "$work/alias-win.err" && grep -qF "$alias.DB" "$work/alias-win.err" ||
    fail "alias: the Windows run did not end with exit 2 naming $alias_primary and $alias.DB (exit $(cat "$work/alias-win.rc")): $(tail -n 1 "$work/alias-win.err")"
  cmp -s "$store_linux/$alias_primary" "$work/save-alias-win/无限仓库/$alias_primary" ||
    fail "alias: the Windows run replaced the primary character's storage file $alias_primary"
  [ ! -f "$work/save-alias-win/zunmerge-run.json" ] || fail "alias: the Windows run wrote a completion record"
  [ "$sources_before" = "$sources_after" ] || fail "alias: a source changed"
  cmp -s "$work/sets/!Setup.txt" "$work/setup-alias-win/!Setup.txt" || fail "alias: the Windows run changed its counter file"
fi

# verify on the merged result.
set +e
"$linux" verify "$work/save-linux" >"$work/verify-linux.out" 2>"$work/verify-linux.err"
echo $? >"$work/verify-linux.rc"
win verify "$(winpath "$work/save-win")" >"$work/verify-win.out" 2>"$work/verify-win.err"
echo $? >"$work/verify-win.rc"
set -e
same_output verify

# check and repair of a damaged Zun.DB: two records lose their character name.
mkdir -p "$work/损坏" "$work/repair-linux" "$work/repair-win"
cp "$work/save-linux/Zun.DB" "$work/损坏/Zun.DB"
for record in 3 8; do
  printf '\0' | dd of="$work/损坏/Zun.DB" bs=1 seek=$((124 + 6987 * record + 28)) conv=notrunc status=none
done
set +e
"$linux" check "$work/损坏/Zun.DB" >"$work/check-linux.out" 2>"$work/check-linux.err"
echo $? >"$work/check-linux.rc"
win check "$(winpath "$work/损坏/Zun.DB")" >"$work/check-win.out" 2>"$work/check-win.err"
echo $? >"$work/check-win.rc"
"$linux" repair "$work/损坏/Zun.DB" --out "$work/repair-linux" --clock "$clock" >"$work/repair-linux.out" 2>"$work/repair-linux.err"
echo $? >"$work/repair-linux.rc"
win repair "$(winpath "$work/损坏/Zun.DB")" --out "$(winpath "$work/repair-win")" --clock "$clock" \
  >"$work/repair-win.out" 2>"$work/repair-win.err"
echo $? >"$work/repair-win.rc"
set -e
[ "$(cat "$work/check-linux.rc")" = 1 ] || fail "check did not find the damage (exit $(cat "$work/check-linux.rc"))"
same_output check
# A path from the drive's root ("/data/Zun.DB", as wine, MSYS and Git Bash users type it) is a
# path, not a Windows-style "/option".
cp "$work/check-linux.out" "$work/check-root-linux.out"
cp "$work/check-linux.err" "$work/check-root-linux.err"
cp "$work/check-linux.rc" "$work/check-root-linux.rc"
set +e
win check "$work/损坏/Zun.DB" >"$work/check-root-win.out" 2>"$work/check-root-win.err"
echo $? >"$work/check-root-win.rc"
set -e
same_output check-root
same_output repair
diff -r "$work/repair-linux" "$work/repair-win" >"$work/repair.diff" || fail "the repaired files differ (see $work/repair.diff)"

# A save folder in the "\\?\" form: the run completes and verify of it finds nothing.
python3 - "$work" <<'PY'
import sys, os
work = sys.argv[1]
lines = open(os.path.join(work, "run-win.ini"), encoding="utf-8-sig").read().splitlines()
for i, line in enumerate(lines):
    if line.startswith("SavePath="):
        lines[i] = "SavePath=\\\\?\\Z:" + os.path.join(work, "save-long").replace("/", "\\") + "\\"
open(os.path.join(work, "run-long.ini"), "w", encoding="utf-8-sig").write("\n".join(lines) + "\n")
PY
cp "$work/setup-linux/!Setup.txt" "$work/setup-win/!Setup.txt"
set +e
win merge --settings "$(winpath "$work/run-long.ini")" --text-pairs "$(winpath "$work/pairs-win.txt")" \
  --clock "$clock" >"$work/long.out" 2>"$work/long.err"
long_rc=$?
win verify "\\\\?\\$(winpath "$work/save-long")" >"$work/verify-long.out" 2>"$work/verify-long.err"
verify_long_rc=$?
set -e
[ "$long_rc" = 0 ] || fail "the run into a \\\\?\\ save folder ended with $long_rc: $(tail -n 2 "$work/long.err")"
echo "$verify_long_rc" >"$work/verify-long.rc"
# The same findings as in the save folder of the ordinary form (the awkward guild names).
for part in rc out; do
  diff <(normalize <"$work/verify-win.$part") <(normalize <"$work/verify-long.$part") >"$work/verify-long.$part.diff" ||
    fail "verify of the \\\\?\\ save folder differs from verify of the other (see $work/verify-long.$part.diff)"
done
diff -r -x zunmerge-run.json -x '!Setup.txt' "$work/save-linux" "$work/save-long" >"$work/save-long.diff" ||
  fail "the \\\\?\\ save directory differs from the Linux one (see $work/save-long.diff)"

# The lock of a save folder: each build honours the other's, live or left by a killed run; a run
# of the same build takes over the file of its own killed run.
python3 - "$work" <<'PY'
import sys, os
work = sys.argv[1]
for side in ("linux", "win"):
    lines = open(os.path.join(work, "run-" + side + ".ini"), encoding="utf-8-sig").read().splitlines()
    save = os.path.join(work, "save-lock") + "/"
    for i, line in enumerate(lines):
        if line.startswith("SavePath="):
            lines[i] = "SavePath=" + ("Z:" + save.replace("/", "\\") if side == "win" else save)
    open(os.path.join(work, "run-lock-" + side + ".ini"), "w", encoding="utf-8-sig").write("\n".join(lines) + "\n")
PY
lock_run() {  # SIDE NAME: a merge of SIDE into save-lock; NAME.rc and NAME.err hold how it ended
  local side=$1 name=$2
  set +e
  if [ "$side" = win ]; then
    win merge --settings "$(winpath "$work/run-lock-win.ini")" --no-sync --clock "$clock" \
      >"$work/$name.out" 2>"$work/$name.err"
  else
    "$linux" merge --settings "$work/run-lock-linux.ini" --no-sync --clock "$clock" \
      >"$work/$name.out" 2>"$work/$name.err"
  fi
  echo $? >"$work/$name.rc"
  set -e
}
expect_refused() {  # NAME WHAT
  if [ "$(cat "$work/$1.rc")" = 0 ] || ! grep -q "保存目录正在被另一个合并使用" "$work/$1.err"; then
    fail "$2 was not refused (exit $(cat "$work/$1.rc"): $(tail -n 1 "$work/$1.err"))"
  fi
}
expect_completed() {  # NAME WHAT
  [ "$(cat "$work/$1.rc")" = 0 ] || fail "$2 ended with $(cat "$work/$1.rc"): $(tail -n 1 "$work/$1.err")"
  [ ! -e "$work/save-lock/zunmerge.lock" ] || fail "$2 left its lock file behind"
}
wait_for_lock() {  # SYSTEM: until the lock file names a holder of that system
  for _ in $(seq 600); do
    grep -q "^system=$1" "$work/save-lock/zunmerge.lock" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no lock of a $1 run appeared"
}
mkdir -p "$work/save-lock"
# A Linux run that stops itself while it holds the lock, then is killed.
ZUNMERGE_PAUSE_AT="开始合并主库数据..." "$linux" merge --settings "$work/run-lock-linux.ini" \
  --no-sync --clock "$clock" >/dev/null 2>&1 &
holder=$!
wait_for_lock linux
lock_run win lock-win-beside-linux
expect_refused lock-win-beside-linux "a Windows run beside a running Linux run"
kill -KILL "$holder"
wait "$holder" 2>/dev/null || true
lock_run win lock-win-after-linux
expect_refused lock-win-after-linux "a Windows run on the lock of a killed Linux run"
lock_run linux lock-linux-takes-over
expect_completed lock-linux-takes-over "a Linux run on the lock of a killed Linux run"
# The same the other way round.
# (wine-run.sh itself, not the function: the process to kill is the program's)
LC_ALL=C.UTF-8 ZUNMERGE_PAUSE_AT="开始合并主库数据..." "$root/cmake/wine-run.sh" "$exe" merge --settings "$(winpath "$work/run-lock-win.ini")" \
  --no-sync --clock "$clock" >/dev/null 2>&1 &
holder=$!
wait_for_lock windows
lock_run linux lock-linux-beside-win
expect_refused lock-linux-beside-win "a Linux run beside a running Windows run"
kill -KILL "$holder"
wait "$holder" 2>/dev/null || true
lock_run linux lock-linux-after-win
expect_refused lock-linux-after-win "a Linux run on the lock of a killed Windows run"
lock_run win lock-win-takes-over
expect_completed lock-win-takes-over "a Windows run on the lock of a killed Windows run"

# Links of the Linux file system, which wine does not mark as reparse points: the Windows build
# refuses a linked save folder, a linked folder of it and a save folder holding a linked output
# file, as the Linux build does.
links_ini() {  # SIDE NAME: run-NAME-SIDE.ini with the save folder NAME
  python3 - "$work" "$1" "$2" <<'PY'
import sys, os
work, side, name = sys.argv[1:]
lines = open(os.path.join(work, "run-" + side + ".ini"), encoding="utf-8-sig").read().splitlines()
save = os.path.join(work, name) + "/"
for i, line in enumerate(lines):
    if line.startswith("SavePath="):
        lines[i] = "SavePath=" + ("Z:" + save.replace("/", "\\") if side == "win" else save)
open(os.path.join(work, "run-" + name.replace("/", "_") + "-" + side + ".ini"), "w", encoding="utf-8-sig").write("\n".join(lines) + "\n")
PY
}
link_run() {  # SIDE NAME
  local side=$1 name=$2
  links_ini "$side" "$name"
  set +e
  if [ "$side" = win ]; then
    win merge --settings "$(winpath "$work/run-${name//\//_}-win.ini")" --no-sync --clock "$clock" \
      >"$work/$name-win.out" 2>"$work/$name-win.err"
  else
    "$linux" merge --settings "$work/run-${name//\//_}-linux.ini" --no-sync --clock "$clock" \
      >"$work/$name-linux.out" 2>"$work/$name-linux.err"
  fi
  echo $? >"$work/$name-$side.rc"
  set -e
}
some_output=$(cd "$work/save-linux/无限仓库" && ls | head -n 1)
for side in linux win; do
  mkdir -p "$work/links-$side/target" "$work/links-$side/elsewhere" "$work/links-$side/files"
  ln -s target "$work/links-$side/save-linked"
  mkdir -p "$work/links-$side/save-inner"
  ln -s ../elsewhere "$work/links-$side/save-inner/无限仓库"
  mkdir -p "$work/links-$side/save-files/无限仓库"
  for f in Hum.DB 重名人物.txt "无限仓库/$some_output"; do
    printf 'not to be written: %s\n' "$f" >"$work/links-$side/files/$(basename "$f")"
    ln -s "$work/links-$side/files/$(basename "$f")" "$work/links-$side/save-files/$f"
  done
  (cd "$work/links-$side/files" && sha256sum -- * >"$work/links-$side/files.sha256")
  for name in save-linked save-inner save-files; do link_run "$side" "links-$side/$name"; done
done
for name in save-linked save-inner; do
  rc_linux=$(cat "$work/links-linux/$name-linux.rc") rc_win=$(cat "$work/links-win/$name-win.rc")
  [ "$rc_linux" != 0 ] && [ "$rc_linux" = "$rc_win" ] ||
    fail "a $name save folder: exit $rc_linux on Linux, $rc_win on Windows: $(tail -n 1 "$work/links-win/$name-win.err")"
  grep -q "是一个链接" "$work/links-win/$name-win.err" || fail "a $name save folder is not refused as a link on Windows"
done
for side in linux win; do
  [ -z "$(find "$work/links-$side/target" "$work/links-$side/elsewhere" -mindepth 1)" ] ||
    fail "the $side run wrote through a linked save folder or 无限仓库"
  (cd "$work/links-$side/files" && sha256sum --quiet -c "$work/links-$side/files.sha256") ||
    fail "the $side run wrote through a linked output file"
done
# A link at an output name is nothing a merge wrote: both builds refuse the save folder before
# anything is deleted (under wine the Windows build must find the Linux link by itself), naming
# it, and leave the link as it was.
for side in linux win; do
  [ "$(cat "$work/links-$side/save-files-$side.rc")" = 1 ] && grep -q "Hum.DB" "$work/links-$side/save-files-$side.err" ||
    fail "the $side run over linked output files was not refused naming them: $(tail -n 1 "$work/links-$side/save-files-$side.err")"
  for f in Hum.DB 重名人物.txt "无限仓库/$some_output"; do
    [ -L "$work/links-$side/save-files/$f" ] || fail "the $side run removed the link $f"
  done
done

# Names with a backslash in an earlier result: Linux holds them as one name, wine lists them as
# they are, and on Windows "..\..\x" leads up and out of the folder. Both builds refuse the save
# folder (exit 1) naming them, delete nothing, and what the names lead to stays byte-identical: a
# file beside the save folders and the secondary's own Zun.DB. verify names them on both builds
# without reading through them.
mkdir -p "$work/odd/secondary"
cp "$sec/Zun.DB" "$work/odd/secondary/Zun.DB"
for side in linux win; do
  cp -a "$work/save-$side" "$work/odd/save-$side"
  cp "$sec/Zun.DB" "$work/odd/save-$side/无限仓库/..\\..\\secondary\\Zun.DB"
  cp "$sec/Zun.DB" "$work/odd/save-$side/无限仓库/..\\..\\..\\sets\\secondary\\Zun.DB"
  printf 'odd\n' >"$work/odd/save-$side/GuildBase\\GuildList.txt"
done
python3 - "$work" <<'PY'
import sys, os
work = sys.argv[1]
for side in ("linux", "win"):
    lines = open(os.path.join(work, "run-" + side + ".ini"), encoding="utf-8").read().splitlines()
    save = os.path.join(work, "odd", "save-" + side) + "/"
    for i, line in enumerate(lines):
        if line.startswith("SavePath="):
            lines[i] = "SavePath=" + ("Z:" + save.replace("/", "\\") if side == "win" else save)
    open(os.path.join(work, "run-odd-" + side + ".ini"), "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
odd_sums() { (cd "$work" && find sets odd setup-linux setup-win -type f -print0 | sort -z | xargs -0 sha256sum); }
odd_before=$(odd_sums)
set +e
"$linux" merge --settings "$work/run-odd-linux.ini" --no-sync --clock "$clock" \
  >"$work/odd-merge-linux.out" 2>"$work/odd-merge-linux.err"
echo $? >"$work/odd-merge-linux.rc"
win merge --settings "$(winpath "$work/run-odd-win.ini")" --no-sync --clock "$clock" \
  >"$work/odd-merge-win.out" 2>"$work/odd-merge-win.err"
echo $? >"$work/odd-merge-win.rc"
"$linux" verify "$work/odd/save-linux" >"$work/odd-verify-linux.out" 2>"$work/odd-verify-linux.err"
echo $? >"$work/odd-verify-linux.rc"
win verify "$(winpath "$work/odd/save-win")" >"$work/odd-verify-win.out" 2>"$work/odd-verify-win.err"
echo $? >"$work/odd-verify-win.rc"
set -e
[ "$(odd_sums)" = "$odd_before" ] || fail "a run over names with a backslash changed files: $(diff <(echo "$odd_before") <(odd_sums) | head -n 5)"
for side in linux win; do
  [ "$(cat "$work/odd-merge-$side.rc")" = 1 ] && grep -qF 'secondary\Zun.DB' "$work/odd-merge-$side.err" ||
    fail "the $side run over names with a backslash was not refused naming them: $(tail -n 1 "$work/odd-merge-$side.err")"
  [ "$(cat "$work/odd-verify-$side.rc")" != 2 ] && grep -q 'name-not-plain' "$work/odd-verify-$side.out" ||
    fail "$side verify does not name the names with a backslash: $(tail -n 1 "$work/odd-verify-$side.err")"
done
same_output odd-merge
same_output odd-verify

# A plan of four sets: both builds fold them into the same save directory and counter file. The
# steps before the last hold their results in memory on both (through the platforms' own file
# functions), and neither leaves anything of them on disk.
"$linux" gen --out "$work/plan" --accounts 150 --sets 4 --seed 9 >/dev/null
python3 - "$work/plan" <<'PY'
import os, shutil, sys
plan = sys.argv[1]
def winpath(p):
    return "Z:" + p.replace("/", "\\")
for side in ("linux", "win"):
    os.makedirs(os.path.join(plan, "setup-" + side))
    shutil.copy(os.path.join(plan, "!Setup.txt"), os.path.join(plan, "setup-" + side, "!Setup.txt"))
    def local(value):
        return winpath(value) if side == "win" and value.startswith("/") else value
    lines = []
    for line in open(os.path.join(plan, "run.ini"), encoding="utf-8-sig").read().splitlines():
        key, eq, value = line.partition("=")
        if key == "SavePath":
            value = os.path.join(plan, "save-" + side) + "/"
        elif key == "SetupPath":
            value = os.path.join(plan, "setup-" + side, "!Setup.txt")
        elif key == "TextPairs":
            value = value[: -len(".txt")] + "-" + side + ".txt"
        lines.append(key + eq + local(value) if eq else line)
    open(os.path.join(plan, "run-" + side + ".ini"), "w", encoding="utf-8-sig").write("\n".join(lines) + "\n")
    for name in ("text-pairs", "text-pairs-set3", "text-pairs-set4"):
        pairs = open(os.path.join(plan, name + ".txt"), encoding="utf-8-sig").read().splitlines()
        out = ["|<==|".join(local(x) for x in l.split("|<==|")) for l in pairs]
        open(os.path.join(plan, name + "-" + side + ".txt"), "w", encoding="utf-8-sig").write("\n".join(out) + "\n")
PY
set +e
"$linux" merge --settings "$work/plan/run-linux.ini" --text-pairs "$work/plan/text-pairs-linux.txt" \
  --clock "$clock" >"$work/plan-linux.out" 2>"$work/plan-linux.err"
echo $? >"$work/plan-linux.rc"
win merge --settings "$(winpath "$work/plan/run-win.ini")" \
  --text-pairs "$(winpath "$work/plan/text-pairs-win.txt")" --clock "$clock" \
  >"$work/plan-win.out" 2>"$work/plan-win.err"
echo $? >"$work/plan-win.rc"
set -e
[ "$(cat "$work/plan-linux.rc")" = 0 ] || fail "the Linux plan ended with $(cat "$work/plan-linux.rc")"
same_output plan
diff -r -x zunmerge-run.json "$work/plan/save-linux" "$work/plan/save-win" >"$work/plan-save.diff" ||
  fail "the plan's save directories differ (see $work/plan-save.diff)"
diff "$work/plan/setup-linux/!Setup.txt" "$work/plan/setup-win/!Setup.txt" >/dev/null ||
  fail "the plan's counter files differ"
[ "$(find "$work/plan/save-win" -type f | wc -l)" -gt 10 ] || fail "the Windows plan's save directory is nearly empty"
for side in linux win; do
  [ -z "$(find "$work/plan/save-$side" -name 'zunmerge-plan-*')" ] || fail "the $side plan left a step on disk"
done

# --version gives the project's version on both.
[ "$("$linux" --version)" = "$(win --version | tr -d '\r')" ] || fail "--version differs"

if ((failures)); then
  echo "windows-e2e: $failures failure(s)" >&2
  exit 1
fi
echo "windows-e2e: the Windows build matches the Linux build" >&2
