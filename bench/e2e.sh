#!/usr/bin/env bash
# End-to-end merge benchmark against the copy floor.
#
#   bench/e2e.sh N            N accounts per set: generates the data once, then alternates
#                             (a) cp -r of both source sets and (b) zunmerge merge, 3 runs each,
#                             and prints the medians, their ratio and the merge's peak memory.
#   bench/e2e.sh N --growth   the merge at N and at 10 x N accounts, and the growth factor.
#
# Data goes to ${ZUN_BENCH_DIR:-/tmp/zunmerge-bench}; it needs about 30 KB per account.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
mode=${2:-}
runs=${RUNS:-3}
work=${ZUN_BENCH_DIR:-/tmp/zunmerge-bench}
bash scripts/setup.sh
cmake --preset release -DZUN_BUILD_GUI=OFF >/dev/null
cmake --build --preset release -j 2 --target zunmerge >/dev/null
bin=$PWD/build/release/app/cli/zunmerge

median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); print a[m]}'; }

generate() {  # generate N DIR
  if [ ! -f "$2/run.ini" ]; then
    rm -rf "$2"
    "$bin" gen --out "$2" --accounts "$1" >/dev/null
  fi
}

merge_once() {  # merge_once DIR -> prints "seconds peak_kb"
  local d=$1
  rm -rf "$d/merged"
  sync
  /usr/bin/time -f "%e %M" -o "$d/time.txt" "$bin" merge --settings "$d/run.ini" \
    --text-pairs "$d/text-pairs.txt" --clock "2026-12-12 12:00:00" >/dev/null
  cat "$d/time.txt"
}

copy_once() {  # copy_once DIR -> prints seconds
  local d=$1
  rm -rf "$d/copy"
  mkdir -p "$d/copy"
  sync
  /usr/bin/time -f "%e" -o "$d/time.txt" cp -r "$d/primary" "$d/secondary" "$d/copy/"
  cat "$d/time.txt"
  rm -rf "$d/copy"
}

measure() {  # measure N -> prints "copy_median merge_median peak_kb"
  local d="$work/$1"
  generate "$1" "$d"
  local copies=() merges=() peak=0
  for ((i = 0; i < runs; i++)); do
    copies+=("$(copy_once "$d")")
    read -r t m < <(merge_once "$d")
    merges+=("$t")
    ((m > peak)) && peak=$m
  done
  local cm mm
  cm=$(printf '%s\n' "${copies[@]}" | median)
  mm=$(printf '%s\n' "${merges[@]}" | median)
  echo "$cm $mm $peak"
}

if [ "$mode" = "--growth" ]; then
  read -r c1 m1 p1 < <(measure "$n")
  read -r c2 m2 p2 < <(measure $((n * 10)))
  echo "accounts per set: $n -> $((n * 10))"
  echo "merge median: ${m1}s -> ${m2}s (growth x$(awk -v a="$m1" -v b="$m2" 'BEGIN{printf "%.2f", b/a}'))"
  echo "copy median:  ${c1}s -> ${c2}s (growth x$(awk -v a="$c1" -v b="$c2" 'BEGIN{printf "%.2f", b/a}'))"
  echo "peak memory:  $((p1 / 1024)) MB -> $((p2 / 1024)) MB"
else
  read -r c m p < <(measure "$n")
  echo "accounts per set: $n (runs: $runs, alternating)"
  echo "copy  (cp -r both sets) median: ${c}s"
  echo "merge (zunmerge merge)  median: ${m}s"
  echo "ratio merge/copy: $(awk -v a="$c" -v b="$m" 'BEGIN{printf "%.2f", b/a}')"
  echo "merge peak memory: $((p / 1024)) MB"
fi
