#!/usr/bin/env bash
# Builds the fuzz targets with clang in build/fuzz and runs each one for a while, two at a time,
# starting from its seed corpus in fuzz/corpus/<target>/. Fails when any target finds a crash,
# a broken property, a hang (10 s on one input) or an allocation of more than 1 GB.
#
# usage: fuzz/run.sh [SECONDS_PER_TARGET (default 20)] [TARGET ...]
#        ZUN_FUZZ_SEED=N fixes libFuzzer's random seed (CI uses 1, so that its smoke run walks
#                        the same inputs each time); unset, every run draws a new one
#        fuzz/run.sh --seeds    writes the seed corpora fuzz/corpus/<target>/ anew from a
#                               generated sample pair (make_seeds), then stops
#
# New inputs that reach new code go to build/fuzz/corpus/<target>/ and are kept between runs;
# a failing input is written to build/fuzz/artifacts/<target>-crash-... and can be replayed with
#   build/fuzz/fuzz/<target> build/fuzz/artifacts/<target>-crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

seeds=false
if [ "${1:-}" = --seeds ]; then
  seeds=true
  shift
fi
seconds="${1:-20}"
shift || true
build=build/fuzz

# Debian packages clang and libclang-rt-<clang's major version>-dev (libFuzzer and the sanitizer
# runtimes); scripts/setup.sh installs them.
if ! command -v clang++ >/dev/null || ! clang++ -fsanitize=fuzzer -x c++ -o /dev/null - \
    <<<'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' 2>/dev/null; then
  echo "fuzz: clang++ with libFuzzer is needed (Debian: clang and its libclang-rt-N-dev; run scripts/setup.sh)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -G Ninja -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZUN_BUILD_FUZZ=ON -DZUN_BUILD_TESTS=OFF -DZUN_BUILD_GUI=OFF -DZUN_BUILD_BENCH=OFF >/dev/null
if "$seeds"; then
  cmake --build "$build" -j 2 --target zunmerge make_seeds
  sample="$(mktemp -d)"
  trap 'rm -rf "$sample"' EXIT
  "$build/app/cli/zunmerge" gen --out "$sample/" --accounts 5 --seed 1 >/dev/null
  "$build/fuzz/make_seeds" "$sample/" fuzz/corpus
  echo "fuzz: seed corpora written to fuzz/corpus/"
  exit 0
fi
cmake --build "$build" -j 2 --target fuzz_targets

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzzer.cc; do
    name="$(basename "$source" .cc)"
    targets+=("$name")
  done
fi

mkdir -p "$build/artifacts" "$build/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local target="$1"
  mkdir -p "$build/corpus/$target"
  if "$build/fuzz/$target" -max_total_time="$seconds" -seed="${ZUN_FUZZ_SEED:-0}" \
      -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      "$build/corpus/$target" "fuzz/corpus/$target" >"$build/logs/$target.log" 2>&1; then
    echo "fuzz: $target: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
      "$build/logs/$target.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz: $target: FAILED; log: $build/logs/$target.log" >&2
    tail -n 40 "$build/logs/$target.log" >&2
    return 1
  fi
}

failed=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge 2 ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz: a target failed" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds} s each without a failure"
