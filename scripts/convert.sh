#!/usr/bin/env bash
# Converts one drawing: scripts/convert.sh INPUT.dwg OUTPUT.jsonl
# Builds the converter in build/convert first when it is missing or out of
# date, with what it needs installed, its progress on standard error.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/convert.sh INPUT.dwg OUTPUT.jsonl" >&2
  exit 1
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/convert
converter=$build/morlix-dwg-convert
# True when the converter is missing or Ninja has something to build for it.
stale() {
  [ ! -x "$converter" ] || [ ! -f "$build/build.ninja" ] ||
    [ "$(cd "$build" && ninja -n morlix-dwg-convert)" != "ninja: no work to do." ]
}
if stale; then
  echo "convert.sh: building the converter in $build (the first time takes a few minutes)" >&2
  "$root/scripts/build.sh" "$build" -DMORLIX_TESTS=OFF -- morlix-dwg-convert >&2
fi
exec "$converter" "$1" "$2"
