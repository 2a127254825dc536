#!/usr/bin/env bash
# Every change a program makes to files goes through an Env (util/env.h), whose disk form refuses
# a change outside the run's fence. This fails when code outside the file layer itself (util/),
# the tests and their helpers calls a changing os:: function directly, which would go around the
# fence: a create, write, truncate, copy, rename or delete, or a new folder.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"
pattern='os::(WriteWholeFile|CreateDirs?|CreateUniqueDir|DeleteFile|DeleteKeepingLastError|RemoveTree|RemoveEmptyDir|CopyFile|CopyFileThroughProcess|ReplaceFile)\(|os::File::Open\([^;]*k(Create|ReadWrite)'
found=$(grep -rnE "$pattern" src app --include='*.cc' --include='*.h' \
  | grep -vE '^src/(util|testing)/|_test\.cc:' || true)
if [ -n "$found" ]; then
  echo "changes that go around the run's Env (use the Env handed to the code instead):" >&2
  echo "$found" >&2
  exit 1
fi
echo "every change goes through an Env"
