#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer tree (scripts/build_sanitize.sh),
# writes their seeds from the sample drawings, and runs each target for
# SECONDS, as many at once as there are processors (JOBS caps it): export
# (the whole conversion), r2004 and r2007 (the containers), object-map, object
# (one object through the object loop), font and writer (the feature writer
# on a drawing model made from the input).
# Usage: scripts/fuzz.sh [SECONDS [TARGET...] [libFuzzer options...]]
# (default 60 s and every target; the arguments that start with '-' go to
# libFuzzer). An input is a finding, like a crash or a sanitizer report,
# when it runs longer than its target's time bound or holds more than
# 10 x its size + 64 MiB of heap at once. Each target's output goes to
# build/fuzz/logs/TARGET.log; one line per target tells its runs, coverage
# and findings, with the reproducers' paths and the log's end for a finding.
# Exits non-zero when a target had a finding.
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

samples=${MORLIX_DWG_SAMPLES:-$root/../shared/dwg-samples}
if [ ! -d "$samples" ]; then
  echo "fuzz.sh: the seeds are made from the sample drawings, and $samples is no folder:" \
    "lay shared/dwg-samples beside the repository or set MORLIX_DWG_SAMPLES" >&2
  exit 1
fi

echo "== fuzz build"
bin=build/sanitize
scripts/build_sanitize.sh morlix-fuzz-seeds "${targets[@]/#/morlix-fuzz-}"

# Seeds are made anew from the samples; inputs the fuzzer finds stay in the
# corpus, reproducers go to the artifacts.
dir=build/fuzz
"$bin/morlix-fuzz-seeds" "$samples" "$dir/seeds" "${targets[@]}"
mkdir -p "$dir/logs"

# Runs one target, its output in its log.
fuzz_target() {
  local target=$1 seeds=$dir/seeds/$1 dict max_len
  mkdir -p "$dir/corpus/$target" "$dir/artifacts/$target"
  max_len=$(find -L "$seeds" -type f -printf '%s\n' | sort -n | tail -1)
  dict=$(dictionary "$target")
  # With ASan's default quarantine of 256 MiB, runs of a few minutes stall
  # for seconds now and then: inputs that take 30 ms time out after some
  # 100,000 runs. A small one keeps the time bound to the input's own work.
  ASAN_OPTIONS=quarantine_size_mb=16 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin/morlix-fuzz-$target" "$dir/corpus/$target" "$seeds" ${dict:+"-dict=$dict"} \
    -max_len="$max_len" -max_total_time="$seconds" -timeout="$(time_bound "$target")" \
    -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/$target/" -print_final_stats=1 \
    "${options[@]}" >"$dir/logs/$target.log" 2>&1
}

# One line from libFuzzer's final statistics and its last coverage line;
# for a finding, the reproducers written since START and the log's end.
report() {
  local target=$1 status=$2 start=$3 log=$dir/logs/$1.log
  local runs speed added rss coverage
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  coverage=$(grep -E '^#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse|INITED)' "$log" | tail -1 |
    sed -nE 's/.* cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/cov \1, ft \2, corpus \3/p')
  local line="${runs:-?} runs, ${speed:-?}/s, ${coverage:-no coverage line}, ${added:-?} new, peak RSS ${rss:-?} MiB"
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: $line, no finding"
    return
  fi
  echo "fuzz $target: $line, FINDING (exit $status); reproducers:"
  find "$dir/artifacts/$target" -type f -newermt "@$start" -printf '  %p\n'
  echo "  end of $log:"
  tail -n 40 "$log" | sed 's/^/    /'
}

jobs=${JOBS:-$(nproc)}
echo "== fuzzing ${targets[*]} for $seconds s each, $jobs at once (logs in $dir/logs)"
start=$(date +%s)
declare -A running=()
failed=()
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  report "${running[$pid]}" "$status" "$start"
  [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for target in "${targets[@]}"; do
  [ ${#running[@]} -lt "$jobs" ] || finish_one
  fuzz_target "$target" &
  running[$!]=$target
done
while [ ${#running[@]} -ne 0 ]; do finish_one; done
if [ ${#failed[@]} -ne 0 ]; then
  echo "== fuzzing found something in: ${failed[*]}"
  exit 1
fi
echo "== fuzzing found nothing"
