// Command-line driver: converts one drawing through the library's public entry.
#include <cstdio>

#include "morlix_dwg.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: morlix-dwg-convert INPUT.dwg OUTPUT\n");
    return 1;
  }
  char error[1024] = {};
  int32_t skipped = 0;
  const int32_t written = morlix_dwg_export(argv[1], argv[2], &skipped, error, sizeof error);
  if (written < 0) {
    std::fprintf(stderr, "%s\n", error);
    return 1;
  }
  std::printf("%d features written, %d skipped\n", written, skipped);
  return 0;
}
