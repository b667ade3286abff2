#!/usr/bin/env bash
# Fails when two source files of one folder define the same name at file
# scope, which breaks the build once they share a unity batch: each folder of
# more than BATCH sources is compiled as one unit, syntax only, as many
# folders at once as there are processors. A folder of at most BATCH sources
# is one batch of the build already, which checks it.
# Usage: scripts/check_unity_names.sh ROOT CXX BATCH [COMPILER OPTION...] FOLDER...
# (the arguments that start with '-', such as -I and -D, go to the compiler)
set -euo pipefail
root=$1 cxx=$2 batch=$3
shift 3
options=()
folders=()
for arg in "$@"; do
  case $arg in
    -*) options+=("$arg") ;;
    *) folders+=("$arg") ;;
  esac
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for dir in "${folders[@]}"; do
  sources=("$root/$dir"/*.cpp)
  [ ${#sources[@]} -gt "$batch" ] || continue
  for source in "${sources[@]}"; do echo "#include \"$source\""; done >"$work/${dir//\//_}.cpp"
done
find "$work" -name '*.cpp' -print0 |
  xargs -0 -r -n 1 -P "$(nproc)" "$cxx" -std=c++20 -fsyntax-only -I"$root" -I"$root/export/include" \
    "${options[@]}"
