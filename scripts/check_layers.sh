#!/usr/bin/env bash
# Fails when a source file includes a project header from a folder its
# library does not link: scripts/check_layers.sh ROOT FOLDER=ALLOWED,... ...
set -euo pipefail
root=$1; shift
cd "$root"
dirs=()
for rule in "$@"; do dirs+=("${rule%%=*}"); done
grep -H '^#include "[^"]*/' $(for d in "${dirs[@]}"; do ls "$d"/*.h "$d"/*.cpp 2>/dev/null; done) |
  awk -v rules="$*" '
    BEGIN {
      n = split(rules, list, " ")
      for (i = 1; i <= n; i++) { split(list[i], kv, "="); allowed[kv[1]] = kv[2] }
    }
    {
      file = $0; sub(/:.*/, "", file)
      dir = file; sub(/\/[^\/]*$/, "", dir)
      header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      hdir = header; sub(/\/[^\/]*$/, "", hdir)
      if (index("," allowed[dir] ",", "," hdir ",") == 0) {
        print file " includes " header ", outside " allowed[dir]; bad = 1
      }
    }
    END { exit bad }'
