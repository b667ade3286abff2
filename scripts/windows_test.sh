#!/usr/bin/env bash
# Cross-builds the Windows targets (build/windows) with mingw-w64 and runs
# their tests under wine and Xvfb, in a wine prefix of the build tree, whose
# home folder is in the tree too. Exits non-zero on any failure. JOBS caps
# the parallel build and test jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/build/windows
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No menu entries or file types for the desktop (winemenubuilder), and a home
# of its own: the prefix's user folders link to it, wine writes nothing
# beside the tree.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8
export HOME=$build/home XDG_CONFIG_HOME=$build/home/.config XDG_DATA_HOME=$build/home/.local/share
export XDG_CACHE_HOME=$build/home/.cache

# Inside Xvfb: one wineserver for the whole run, the prefix made once.
if [ "${1:-}" = --under-xvfb ]; then
  # A prefix made for another home (or left half made) is made anew.
  ready=$WINEPREFIX/.morlix-prefix-ready
  if [ -d "$WINEPREFIX" ] && [ "$(cat "$ready" 2>/dev/null)" != "$HOME" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX" "$HOME"
  # A server left by an interrupted run of this tree would refuse the new one.
  wineserver -p 2>/dev/null || { wineserver -k || true; wineserver -w; wineserver -p; }
  trap 'wineserver -k || true' EXIT
  if [ ! -e "$ready" ]; then
    echo "== creating the wine prefix"
    wineboot -i >/dev/null 2>&1
    # No window manager: unmanaged windows (else DestroyWindow stalls); a
    # 144-DPI display for the scaling tests; no crash dialogs.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
    echo "$HOME" >"$ready"
  fi
  # Start wine's own services now, so they hold no test's output pipe open.
  wineboot </dev/null >/dev/null 2>&1
  jobs=${JOBS:-$(nproc)}
  [ "$jobs" -le 4 ] || jobs=4
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
  exit
fi

scripts/deps.sh g++-mingw-w64-x86-64-posix cmake ninja-build googletest wine wine64 xvfb xauth

# The sanitizer tree's converter, built by clang, is what the DLL's output
# is compared with.
native=$root/build/sanitize/morlix-dwg-convert
[ -x "$native" ] || native=
generator=()
[ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DMORLIX_WERROR=ON -DMORLIX_NATIVE_CONVERTER="$native" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
[ -n "$native" ] || echo "no converter in build/sanitize: the DLL's output is not compared"

xvfb-run -a -s "-screen 0 2560x1600x24" "$0" --under-xvfb
