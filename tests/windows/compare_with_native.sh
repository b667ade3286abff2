#!/usr/bin/env bash
# Converts every sample drawing with the Linux build's converter and, under
# wine, through morlix_dwg.dll; fails unless the results, the messages and the
# output bytes agree.
# Usage: compare_with_native.sh NATIVE_CONVERTER DLL_CONVERTER SAMPLES_DIR WORK_DIR
# MORLIX_DWG_SAMPLES, when set, takes the place of SAMPLES_DIR.
set -euo pipefail
native=$1 windows=$2 samples=${MORLIX_DWG_SAMPLES:-$3} work=$4

if [ ! -d "$samples" ]; then
  echo "sample drawings missing: $samples"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/native" "$work/windows"
mapfile -t drawings < <(find "$samples" -name '*.dwg' | sort)

for i in "${!drawings[@]}"; do
  input=${drawings[$i]}
  # The converter writes its summary, like its messages, on standard error.
  if "$native" "$input" "$work/native/$i.out" 2>"$work/error"; then
    echo "$input	$(sed -E 's/^(-?[0-9]+) features written, (-?[0-9]+) skipped$/\1 \2/' "$work/error")"
  else
    echo "$input	-1 $(cat "$work/error")"
  fi
done >"$work/native.txt"

# Z: is the root of the Unix file system under wine.
wine "$windows" "Z:$work/windows" "${drawings[@]/#/Z:}" | tr -d '\r' | sed 's#Z:/#/#g' >"$work/windows.txt"

status=0
diff -u "$work/native.txt" "$work/windows.txt" || status=1
outputs=0
for i in "${!drawings[@]}"; do
  native_output=$work/native/$i.out windows_output=$work/windows/$i.out
  if [ -e "$native_output" ] || [ -e "$windows_output" ]; then
    outputs=$((outputs + 1))
    cmp "$native_output" "$windows_output" || { echo "differs: ${drawings[$i]}"; status=1; }
  fi
done
echo "${#drawings[@]} drawings, $outputs output files compared"
exit $status
