#!/usr/bin/env bash
# Fails unless the shared library exports exactly morlix_dwg_export.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort -u)
if [ "$exports" != "morlix_dwg_export" ]; then
  echo "unexpected exports:"; echo "$exports"; exit 1
fi
