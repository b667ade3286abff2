#!/usr/bin/env bash
# Converts one drawing: scripts/convert.sh INPUT.dwg OUTPUT.jsonl
# Brings the converter in build/convert up to date first, with what it needs
# installed; when that builds anything, it says so on standard error and
# shows the build's progress there.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/convert.sh INPUT.dwg OUTPUT.jsonl" >&2
  exit 1
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/convert
"$root/scripts/build.sh" "$build" -DMORLIX_TESTS=OFF -- morlix-dwg-convert 2>&1 |
  awk -v build="$build" '
    /Re-checking globbed directories|^ninja: no work to do/ { next }
    !said { print "convert.sh: building the converter in " build; said = 1 }
    { print; fflush() }' >&2
exec "$build/morlix-dwg-convert" "$1" "$2"
