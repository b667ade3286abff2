#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers)
# in build/fuzz, writes their seeds from the sample drawings, and runs each
# target in turn for SECONDS: export (the whole conversion), r2004 and r2007
# (the containers), object-map, object (one object through the object loop),
# font and writer (the feature writer on a drawing model made from the input).
# Usage: scripts/fuzz.sh [SECONDS [TARGET...] [libFuzzer options...]]
# (default 60 s and every target; the arguments that start with '-' go to
# libFuzzer). An input is a finding, like a crash or a sanitizer report,
# when it runs longer than its target's time bound or holds more than
# 10 x its size + 64 MiB of heap at once. Exits non-zero when a target had a
# finding, and prints the reproducers' paths.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
targets=()
options=()
for arg in "$@"; do
  case $arg in
    -*) options+=("$arg") ;;
    *) targets+=("$arg") ;;
  esac
done
[ ${#targets[@]} -ne 0 ] || targets=(export r2004 r2007 object-map object font writer)

# Per target: its dictionary, if any, and the seconds one input may take. A
# damaged copy of the largest sample has its 2 MB of object data scanned for
# objects byte by byte, which takes up to 14 s in this build. The writer
# target writes each model three times, and the work its inserts may do
# (2^18 units, 0.2 s in a release build) takes up to 2 s each time here.
dictionary() {
  case $1 in
    export | r2004 | r2007) echo tests/fuzz/dwg.dict ;;
    object) echo tests/fuzz/object.dict ;;
  esac
}
time_bound() {
  case $1 in
    export) echo 30 ;;
    writer) echo 10 ;;
    *) echo 2 ;;
  esac
}

scripts/deps.sh clang libclang-rt-14-dev cmake ninja-build

dir=build/fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DMORLIX_FUZZ=ON -DMORLIX_TESTS=OFF -DMORLIX_WERROR=ON >/dev/null
fi
echo "== fuzz build"
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target morlix-fuzz-seeds "${targets[@]/#/morlix-fuzz-}"

# Seeds are made anew from the samples, where they lie; inputs the fuzzer
# finds stay in the corpus, reproducers go to the artifacts.
samples=$(cd "$root/../shared/dwg-samples" && pwd)
"$dir/morlix-fuzz-seeds" "$samples" "$dir/seeds" "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  seeds=$dir/seeds/$target
  artifacts=$dir/artifacts/$target
  mkdir -p "$dir/corpus/$target" "$artifacts"
  max_len=$(find -L "$seeds" -type f -printf '%s\n' | sort -n | tail -1)
  dict=$(dictionary "$target")
  echo "== fuzzing $target for $seconds s"
  start=$(date +%s)
  status=0
  # With ASan's default quarantine of 256 MiB, runs of a few minutes stall
  # for seconds now and then: inputs that take 30 ms time out after some
  # 100,000 runs. A small one keeps the time bound to the input's own work.
  ASAN_OPTIONS=quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1 "$dir/morlix-fuzz-$target" "$dir/corpus/$target" "$seeds" \
    ${dict:+"-dict=$dict"} -max_len="$max_len" -max_total_time="$seconds" \
    -timeout="$(time_bound "$target")" -rss_limit_mb=2048 -artifact_prefix="$artifacts/" \
    -print_final_stats=1 "${options[@]}" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzzing $target failed (exit $status); reproducers:"
    find "$artifacts" -type f -newermt "@$start" -printf '  %p\n'
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "== fuzzing found something in: ${failed[*]}"
  exit 1
fi
echo "== fuzzing found nothing"
