/*
 * Opens a new console and points stdout and stderr at it, then resyncs the C++ streams and the
 * engine's output.
 */
#include "runner/debug_console.h"

#include <flutter_windows.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

void AttachDebugConsole() {
  // AllocConsole fails when the process already has a console, and nothing is redirected then.
  if (!AllocConsole()) return;
  if (std::freopen("CONOUT$", "w", stdout) == nullptr) _dup2(_fileno(stdout), 1);
  if (std::freopen("CONOUT$", "w", stderr) == nullptr) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
  FlutterDesktopResyncOutputStreams();
}
