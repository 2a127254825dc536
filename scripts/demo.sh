#!/usr/bin/env bash
# Set-up, build, then a demo merge of two generated servers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j 2 --target zunmerge
exec build/dev/app/cli/zunmerge demo "$@"
