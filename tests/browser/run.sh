#!/usr/bin/env bash
# The browser test of zunmerge's HTML report pages, and the command-line test of the dry run.
# Installs what it needs when missing (Debian's chromium, playwright-core from npm; no browser is
# ever downloaded), writes sample sets with the built zunmerge, merges them with --report (and a
# dry run with --report), audits the result with verify --report, then runs the tests with node's
# test runner: headless Chromium opens each page from its file:// URL.
#
# Usage: tests/browser/run.sh path/to/zunmerge
set -euo pipefail
zunmerge="$(realpath "${1:?usage: $0 path/to/zunmerge}")"
cd "$(dirname "$0")"

if ! command -v chromium >/dev/null; then
  echo "installing: chromium" >&2
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zunmerge-browser-XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$zunmerge" gen --out "$work/data" --accounts 150 --seed 11 >/dev/null
merge=("$zunmerge" merge --settings "$work/data/run.ini" --text-pairs "$work/data/text-pairs.txt"
       --clock "2026-12-12 12:00:00")
"${merge[@]}" --dry-run --scratch "$work" --report "$work/dry-run.html" >/dev/null
"${merge[@]}" --report "$work/merge.html" >/dev/null
# verify answers 1 when it finds something; the page is written either way.
status=0
"$zunmerge" verify "$work/data/merged" --setup "$work/data/!Setup.txt" --json \
  --report "$work/verify.html" >"$work/verify.json" || status=$?
[ "$status" -le 1 ] || { echo "zunmerge verify failed ($status)" >&2; exit 1; }

REPORT_DIR="$work" ZUNMERGE="$zunmerge" CHROMIUM="$(command -v chromium)" \
  node --test report.test.mjs cli.test.mjs
