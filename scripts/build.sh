#!/usr/bin/env bash
# Configures and builds one native build tree, after installing what the
# build needs when it is missing:
#   scripts/build.sh DIR [cmake options...] [-- TARGET...]
# (default: every target).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  options+=("$1")
  shift
done
[ $# -eq 0 ] || shift
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
"$root/scripts/deps.sh" g++ cmake ninja-build libgtest-dev nlohmann-json3-dev >&2
# A new tree uses Ninja, which overlaps the test files with the library.
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$root" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
