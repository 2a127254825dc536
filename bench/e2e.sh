#!/usr/bin/env bash
# End-to-end merge benchmark against the copy floor.
#
#   bench/e2e.sh N            N accounts per set: generates the data once, then alternates
#                             (a) the durable copy (cp -r of both source sets, then sync), (b)
#                             zunmerge merge (durable) and (c) zunmerge merge --no-sync, 3 runs
#                             each, and prints for (a) and (b) the medians of wall time, CPU time
#                             (user + system) and bytes read (rchar of /proc/self/io, children
#                             included) and their ratios, the bytes read against the sources'
#                             size, the merge's peak memory and the cost of durable completion:
#                             (b) - (c), and the run's own time for forcing its output to disk.
#   bench/e2e.sh N --growth   the merge at N and at 10 x N accounts, and the growth factor.
#   bench/e2e.sh N --plan     a plan of four sets of N/2 accounts (`gen --sets 4`) against
#                             (a) cp -r of the four sets followed by a sync of the copy, and
#                             (b) the two-set merge of 2 x N accounts (the same total size), 3 runs
#                             each, alternating: the medians, both ratios and both peak memories.
#   bench/e2e.sh N --window   alternates the command line's merge and the window's (offscreen,
#                             bench/window_merge), 3 runs each, and prints their medians and
#                             ratio; both run on the system clock and are timed as whole
#                             processes.
#
# Before every timed copy or merge the sources are read once, so that each starts with them in
# the page cache. The data is generated again when N or the sample generator changed.
#
# Data goes to ${ZUN_BENCH_DIR:-/tmp/zunmerge-bench}; it needs about 30 KB per account (a set
# of N accounts is about 15 KB x N, the merged output somewhat less). The release build goes to
# ${ZUN_BENCH_BUILD:-build/release}. On a shared machine wall times are noisy: the CPU seconds
# (user + system) of the merge are printed beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
mode=${2:-}
runs=${RUNS:-3}
work=${ZUN_BENCH_DIR:-/tmp/zunmerge-bench}
build=${ZUN_BENCH_BUILD:-build/release}
bash scripts/setup.sh
# One configuration for every mode, so that no call reconfigures the build of another.
cmake --preset release -B "$build" -DZUN_BUILD_GUI=ON >/dev/null
if [ "$mode" = "--window" ]; then
  cmake --build "$build" -j 2 --target zunmerge window_merge >/dev/null
else
  cmake --build "$build" -j 2 --target zunmerge >/dev/null
fi
bin=$PWD/$build/app/cli/zunmerge

median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); print a[m]}'; }

generate() {  # generate N DIR
  local stamp
  stamp="$1 $(cat app/samples/sample_servers.cc app/samples/sample_servers.h | sha256sum | cut -c1-16)"
  local sets=${3:-2}
  stamp="$stamp sets=$sets"
  if [ ! -f "$2/run.ini" ] || [ "$(cat "$2/generated" 2>/dev/null)" != "$stamp" ]; then
    rm -rf "$2"
    "$bin" gen --out "$2" --accounts "$1" --sets "$sets" >/dev/null
    echo "$stamp" >"$2/generated"
  fi
}

warm() {  # warm DIR: reads the source sets once, so that every timed run finds them cached
  find "$1/primary" "$1/secondary" "$1"/set[0-9]* -type f -exec cat {} + >/dev/null 2>&1 || true
}

# `counted FILE COMMAND...` runs the command in a shell, then writes the bytes that the shell and
# the children it waited for read (rchar of its /proc/PID/io) into FILE; exits as the command.
counted=(sh -c '"$@"; s=$?; awk '"'"'/^rchar:/ {print $2}'"'"' /proc/$$/io >"$RCHAR_FILE"; exit $s' sh)

merge_once() {  # merge_once DIR [OPTION ...] -> prints "seconds peak_kb cpu_seconds sync_seconds rchar"
  local d=$1
  shift
  rm -rf "$d/merged"
  sync
  warm "$d"
  RCHAR_FILE="$d/rchar.txt" /usr/bin/time -f "%e %M %U %S" -o "$d/time.txt" "${counted[@]}" \
    "$bin" merge --settings "$d/run.ini" --text-pairs "$d/text-pairs.txt" --json "$@" \
    >"$d/summary.json"
  local s
  s=$(tr -d ' \n' <"$d/summary.json" | grep -o '"synced":{[^}]*}' | grep -o '"seconds":[0-9.eE+-]*' |
    cut -d: -f2)
  awk -v s="${s:-0}" -v r="$(cat "$d/rchar.txt")" \
    '{printf "%s %s %.2f %.3f %s\n", $1, $2, $3 + $4, s, r}' "$d/time.txt"
}

copy_once() {  # copy_once DIR -> prints "seconds cpu_seconds rchar" of the copy made durable
  local d=$1
  rm -rf "$d/copy"
  mkdir -p "$d/copy"
  sync
  warm "$d"
  RCHAR_FILE="$d/rchar.txt" /usr/bin/time -f "%e %U %S" -o "$d/time.txt" "${counted[@]}" \
    sh -c 'cp -r "$0" "$1" "$2" && sync' "$d/primary" "$d/secondary" "$d/copy/"
  awk -v r="$(cat "$d/rchar.txt")" '{printf "%s %.2f %s\n", $1, $2 + $3, r}' "$d/time.txt"
  rm -rf "$d/copy"
}

# measure N -> "copy_median merge_median peak_kb merge_cpu_median nosync_median sync_median
#               copy_cpu_median copy_rchar_median merge_rchar_median source_bytes"
measure() {
  local d="$work/$1"
  generate "$1" "$d"
  local copies=() copy_cpus=() copy_reads=() merges=() cpus=() reads=() nosyncs=() syncs=() peak=0
  local t m c s r
  for ((i = 0; i < runs; i++)); do
    read -r t c r < <(copy_once "$d")
    copies+=("$t")
    copy_cpus+=("$c")
    copy_reads+=("$r")
    read -r t m c s r < <(merge_once "$d" --clock "2026-12-12 12:00:00")
    merges+=("$t")
    cpus+=("$c")
    syncs+=("$s")
    reads+=("$r")
    ((m > peak)) && peak=$m
    read -r t _ _ _ _ < <(merge_once "$d" --clock "2026-12-12 12:00:00" --no-sync)
    nosyncs+=("$t")
  done
  local cm mm um nm sm ccm crm mrm
  cm=$(printf '%s\n' "${copies[@]}" | median)
  mm=$(printf '%s\n' "${merges[@]}" | median)
  um=$(printf '%s\n' "${cpus[@]}" | median)
  nm=$(printf '%s\n' "${nosyncs[@]}" | median)
  sm=$(printf '%s\n' "${syncs[@]}" | median)
  ccm=$(printf '%s\n' "${copy_cpus[@]}" | median)
  crm=$(printf '%s\n' "${copy_reads[@]}" | median)
  mrm=$(printf '%s\n' "${reads[@]}" | median)
  echo "$cm $mm $peak $um $nm $sm $ccm $crm $mrm $(du -sb "$d/primary" "$d/secondary" |
    awk '{n += $1} END {printf "%.0f\n", n}')"
}

window_once() {  # window_once DIR -> prints seconds, of the whole process as for the command line
  local d=$1
  rm -rf "$d/merged"
  sync
  warm "$d"
  /usr/bin/time -f "%e" -o "$d/time.txt" "$PWD/$build/bench/window_merge" "$d/run.ini" \
    "$d/text-pairs.txt" >/dev/null 2>&1
  cat "$d/time.txt"
}

durable_copy_once() {  # durable_copy_once DIR -> prints seconds of cp -r of every set and a sync
  local d=$1
  rm -rf "$d/copy"
  mkdir -p "$d/copy"
  sync
  warm "$d"
  /usr/bin/time -f "%e" -o "$d/time.txt" sh -c 'cp -r "$@" && sync -f "$0"' "$d/copy" \
    "$d/primary" "$d/secondary" "$d"/set[0-9]*
  cat "$d/time.txt"
  rm -rf "$d/copy"
}

if [ "$mode" = "--plan" ]; then
  half=$((n / 2))
  plan="$work/plan-$half"
  pair="$work/$n"
  generate "$half" "$plan" 4
  generate "$n" "$pair"
  copies=() plans=() pairs=() plan_peak=0 pair_peak=0
  for ((i = 0; i < runs; i++)); do
    copies+=("$(durable_copy_once "$plan")")
    read -r t m _ _ < <(merge_once "$plan" --clock "2026-12-12 12:00:00")
    plans+=("$t")
    ((m > plan_peak)) && plan_peak=$m
    read -r t m _ _ < <(merge_once "$pair" --clock "2026-12-12 12:00:00")
    pairs+=("$t")
    ((m > pair_peak)) && pair_peak=$m
  done
  c=$(printf '%s\n' "${copies[@]}" | median)
  p=$(printf '%s\n' "${plans[@]}" | median)
  q=$(printf '%s\n' "${pairs[@]}" | median)
  echo "plan: 4 sets x $half accounts; two-set merge: 2 x $n accounts (runs: $runs, alternating)"
  echo "copy (cp -r of the 4 sets, then sync) median: ${c}s"
  echo "plan merge median:                           ${p}s"
  echo "two-set merge median:                        ${q}s"
  echo "ratio plan/copy: $(awk -v a="$c" -v b="$p" 'BEGIN{printf "%.2f", b/a}')"
  echo "ratio plan/two-set merge: $(awk -v a="$q" -v b="$p" 'BEGIN{printf "%.2f", b/a}')"
  echo "peak memory: plan $((plan_peak / 1024)) MB, two-set merge $((pair_peak / 1024)) MB"
elif [ "$mode" = "--window" ]; then
  d="$work/$n"
  generate "$n" "$d"
  clis=() windows=()
  for ((i = 0; i < runs; i++)); do
    read -r t _ < <(merge_once "$d")  # on the system clock, as the window runs
    clis+=("$t")
    windows+=("$(window_once "$d")")
  done
  c=$(printf '%s\n' "${clis[@]}" | median)
  w=$(printf '%s\n' "${windows[@]}" | median)
  echo "accounts per set: $n (runs: $runs, alternating)"
  echo "command line merge median: ${c}s"
  echo "window merge median:       ${w}s"
  echo "ratio window/command line: $(awk -v a="$c" -v b="$w" 'BEGIN{printf "%.2f", b/a}')"
elif [ "$mode" = "--growth" ]; then
  read -r c1 m1 p1 u1 _ < <(measure "$n")
  read -r c2 m2 p2 u2 _ < <(measure $((n * 10)))
  echo "accounts per set: $n -> $((n * 10))"
  echo "merge median: ${m1}s -> ${m2}s (growth x$(awk -v a="$m1" -v b="$m2" 'BEGIN{printf "%.2f", b/a}'))"
  echo "merge cpu median (user+sys): ${u1}s -> ${u2}s (growth x$(awk -v a="$u1" -v b="$u2" 'BEGIN{printf "%.2f", b/a}'))"
  echo "copy median:  ${c1}s -> ${c2}s (growth x$(awk -v a="$c1" -v b="$c2" 'BEGIN{printf "%.2f", b/a}'))"
  echo "peak memory:  $((p1 / 1024)) MB -> $((p2 / 1024)) MB"
else
  read -r c m p u ns sy cc cr mr src < <(measure "$n")
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", b/a}'; }
  echo "accounts per set: $n (runs: $runs, alternating; sources: $((src / 1000000)) MB)"
  echo "copy  (cp -r both sets, sync) median: ${c}s (cpu user+sys median: ${cc}s," \
    "read: $((cr / 1000000)) MB)"
  echo "merge (zunmerge merge)        median: ${m}s (cpu user+sys median: ${u}s," \
    "read: $((mr / 1000000)) MB)"
  echo "ratio merge/copy: wall $(ratio "$c" "$m"), cpu $(ratio "$cc" "$u")," \
    "read $(ratio "$cr" "$mr")"
  echo "merge bytes read / source bytes: $(ratio "$src" "$mr")"
  echo "merge peak memory: $((p / 1024)) MB"
  echo "merge --no-sync median: ${ns}s"
  echo "durable completion: +$(awk -v a="$ns" -v b="$m" 'BEGIN{printf "%.2f", b-a}')s over --no-sync" \
    "(the run's own time forcing its output to disk, median: ${sy}s)"
fi
