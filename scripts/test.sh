#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer tree (with the tools and the
# fuzz targets) and the Windows tree, runs every test, then fuzzes each layer
# and the conversion for ten seconds each. Exits non-zero on any failure.
set -euo pipefail
# Each stage is announced with the seconds the run has taken so far.
stage() { echo "== $1 (at $SECONDS s)"; }
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/deps.sh g++ clang libclang-rt-14-dev cmake ninja-build libgtest-dev googletest \
  nlohmann-json3-dev clang-format binutils

stage "format check"
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

stage "sanitizer build"
scripts/build_sanitize.sh
stage "sanitizer tests"
(cd build/sanitize && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$(nproc)")

stage "windows build"
scripts/windows_test.sh

stage "fuzzing"
# A fixed seed, so that a failing run can be repeated.
scripts/fuzz.sh 10 -seed=1
stage "all tests passed"
