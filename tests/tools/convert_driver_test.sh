#!/usr/bin/env bash
# Runs the command-line converter on inputs and outputs it cannot use, and on
# a sample drawing: each failure names the path and the reason on standard
# error, bytes of the file are escaped, and the summary goes to standard
# error, so that standard output can be the output.
# Usage: convert_driver_test.sh CONVERTER SAMPLES_DIR WORK_DIR
# MORLIX_DWG_SAMPLES, when set, takes the place of SAMPLES_DIR.
set -uo pipefail
converter=$1 samples=${MORLIX_DWG_SAMPLES:-$2} work=$3
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/folder"
locked=$work/locked.jsonl
trap 'chattr -i "$locked" 2>/dev/null; rm -rf "$work"' EXIT

# Runs the converter and checks its exit status, an empty standard output and
# its standard error.
expect() {
  local name=$1 status=$2 message=$3
  shift 3
  "$converter" "$@" >"$work/stdout" 2>"$work/stderr"
  local actual=$?
  [ "$actual" = "$status" ] || fail "$name: exit status $actual, not $status"
  [ ! -s "$work/stdout" ] || fail "$name: standard output: $(cat -v "$work/stdout")"
  [ "$(cat "$work/stderr")" = "$message" ] || fail "$name: standard error: $(cat -v "$work/stderr")"
}

expect "missing input" 1 "Cannot open DWG: $work/missing.dwg: No such file or directory" \
  "$work/missing.dwg" "$work/out.jsonl"
expect "directory as input" 1 "Cannot open DWG: $work/folder: Is a directory" \
  "$work/folder" "$work/out.jsonl"
[ ! -e "$work/out.jsonl" ] || fail "an input that cannot be read created the output"

# Terminal escapes and bytes above 0x7E in the version string, then zeros.
drawing=$work/escapes.dwg
{ printf '\x1b[2J\x07\x9b'; head -c 4096 /dev/zero; } >"$drawing"
expect "terminal escapes in the version" 1 'Unsupported DWG version: \x1b[2J\x07\x9b' \
  "$drawing" "$work/out.jsonl"

if [ -d "$samples" ]; then
  drawing=$samples/2000/Line.dwg
  # The output is opened once the drawing is read.
  expect "missing output folder" 1 \
    "Cannot create converted drawing: $work/none/out.jsonl: No such file or directory" \
    "$drawing" "$work/none/out.jsonl"
  expect "directory as output" 1 "Cannot create converted drawing: $work/folder: Is a directory" \
    "$drawing" "$work/folder"
  # Root writes to a read-only file; it cannot to an immutable one.
  echo kept >"$locked"
  if [ "$(id -u)" != 0 ]; then
    chmod 0444 "$locked"
    reason="Permission denied"
  elif chattr +i "$locked" 2>/dev/null; then
    reason="Operation not permitted"
  else
    reason=
    echo "no immutable files here: the unwritable output is not tried"
  fi
  if [ -n "$reason" ]; then
    expect "unwritable output" 1 "Cannot create converted drawing: $locked: $reason" \
      "$drawing" "$locked"
    [ "$(cat "$locked")" = kept ] || fail "the unwritable output changed"
  fi

  "$converter" "$drawing" "$work/out.jsonl" >"$work/stdout" 2>"$work/stderr" ||
    fail "conversion: $(cat "$work/stderr")"
  [ ! -s "$work/stdout" ] || fail "conversion: standard output: $(cat "$work/stdout")"
  grep -qxE '[0-9]+ features written, [0-9]+ skipped' "$work/stderr" ||
    fail "conversion: summary: $(cat "$work/stderr")"
  "$converter" "$drawing" /dev/stdout >"$work/stdout" 2>/dev/null
  cmp -s "$work/stdout" "$work/out.jsonl" || fail "the output on standard output differs"
else
  echo "sample drawings missing: $samples"
fi

if [ "$failures" != 0 ]; then
  echo "$failures failed"
  exit 1
fi
if [ ! -d "$samples" ]; then
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
echo "all cases passed"
