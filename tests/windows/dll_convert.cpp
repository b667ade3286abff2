// Converts drawings through morlix_dwg.dll, loaded as the application loads
// it. Usage: morlix_dll_convert OUTPUT_FOLDER INPUT...
// Writes OUTPUT_FOLDER/<n>.out for the n-th input (from 0) and prints one line
// per input: the input, a tab, then "<features> <skipped>" or "-1 <message>".
#include <cstdio>
#include <string>

#include "tests/windows/dll_loader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: morlix_dll_convert OUTPUT_FOLDER INPUT...\n");
    return 2;
  }
  const DwgLibrary library;
  if (library.convert == nullptr) {
    std::fprintf(stderr, "cannot load morlix_dwg.dll\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const std::string output = std::string(argv[1]) + "/" + std::to_string(i - 2) + ".out";
    char error[1024] = {};
    int32_t skipped = 0;
    const int32_t written = library.convert(argv[i], output.c_str(), &skipped, error, sizeof error);
    if (written < 0) {
      std::printf("%s\t-1 %s\n", argv[i], error);
    } else {
      std::printf("%s\t%d %d\n", argv[i], static_cast<int>(written), static_cast<int>(skipped));
    }
  }
  return 0;
}
