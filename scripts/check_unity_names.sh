#!/usr/bin/env bash
# Fails when two source files of one folder define the same name at file
# scope, which breaks the build once they share a unity batch: each folder is
# compiled as one unit, syntax only.
# Usage: scripts/check_unity_names.sh ROOT CXX FOLDER...
set -euo pipefail
root=$1 cxx=$2; shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for dir in "$@"; do
  unit="$work/${dir//\//_}.cpp"
  for source in "$root/$dir"/*.cpp; do echo "#include \"$source\""; done >"$unit"
  "$cxx" -std=c++20 -fsyntax-only -I"$root" -I"$root/export/include" "$unit" || status=1
done
exit "$status"
