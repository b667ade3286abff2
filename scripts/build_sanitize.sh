#!/usr/bin/env bash
# Builds the sanitizer tree build/sanitize: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, optimised, with line tables only (-g1), so that
# reports keep their file and line. It holds the tests, which clang also holds
# to its warnings, and the fuzz targets, whose coverage instrumentation the
# library carries.
# Usage: scripts/build_sanitize.sh [TARGET...] (default: everything)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" clang libclang-rt-14-dev
CC=clang CXX=clang++ exec "$root/scripts/build.sh" "$root/build/sanitize" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DMORLIX_WERROR=ON -DMORLIX_FUZZ=ON -- "$@"
