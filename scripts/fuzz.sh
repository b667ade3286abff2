#!/usr/bin/env bash
# Builds the conversion's libFuzzer target with clang (address and undefined
# sanitizers) in build/fuzz and runs it, seeded with the sample drawings.
# Usage: scripts/fuzz.sh [SECONDS [libFuzzer options...]]   (default 60 s)
# Exits non-zero on a crash, sanitizer report, timeout or out-of-memory, and
# prints the reproducer's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))

scripts/deps.sh clang libclang-rt-14-dev cmake ninja-build

dir=build/fuzz
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DMORLIX_FUZZ=ON -DMORLIX_TESTS=OFF -DMORLIX_WERROR=ON >/dev/null
fi
echo "== fuzz build"
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target morlix-dwg-fuzz

# The seeds are links to the sample drawings, read where they lie; inputs the
# fuzzer finds go to the corpus, reproducers to the artifacts.
samples=$(cd "$root/../shared/dwg-samples" && pwd)
rm -rf "$dir/seeds"
mkdir -p "$dir/seeds" "$dir/corpus" "$dir/artifacts"
find "$samples" -name '*.dwg' | while read -r path; do
  name=${path#"$samples"/}
  ln -s "$path" "$dir/seeds/${name//\//_}"
done
max_len=$(find -L "$dir/seeds" -type f -printf '%s\n' | sort -n | tail -1)

echo "== fuzzing for $seconds s"
start=$(date +%s)
status=0
UBSAN_OPTIONS=print_stacktrace=1 "$dir/morlix-dwg-fuzz" "$dir/corpus" "$dir/seeds" \
  -dict=tests/fuzz/dwg.dict -max_len="$max_len" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzzing failed (exit $status); reproducers:"
  find "$dir/artifacts" -type f -newermt "@$start" -printf '  %p\n'
  exit "$status"
fi
echo "== fuzzing found nothing"
