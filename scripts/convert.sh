#!/usr/bin/env bash
# Converts one drawing: scripts/convert.sh INPUT.dwg OUTPUT.jsonl
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/convert.sh INPUT.dwg OUTPUT.jsonl" >&2
  exit 1
fi
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" g++ cmake make >&2
if [ ! -x "$root/build/convert/morlix-dwg-convert" ]; then
  cmake -S "$root" -B "$root/build/convert" -DCMAKE_BUILD_TYPE=Release -DMORLIX_TESTS=OFF >/dev/null
fi
cmake --build "$root/build/convert" -j "$(nproc)" --target morlix-dwg-convert >/dev/null
exec "$root/build/convert/morlix-dwg-convert" "$1" "$2"
