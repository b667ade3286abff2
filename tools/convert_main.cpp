// Command-line driver: converts one drawing through the library's public entry.
// The summary and every message go to standard error, so that the output may
// be standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "morlix_dwg.h"

namespace {

// The library's messages for an input it cannot open and an output it cannot create.
constexpr std::string_view kCannotOpenInput = "Cannot open DWG: ";
constexpr std::string_view kCannotCreateOutput = "Cannot create converted drawing";

// Why the input cannot be read: an errno, or 0 when no reason shows.
int input_problem(const char* path) {
  struct stat info {};
  if (stat(path, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Why the output cannot be created, found without creating or opening it: an
// errno, or 0 when no reason shows.
int output_problem(const char* path) {
  struct stat info {};
  if (stat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  if (errno != ENOENT) return errno;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

void append_reason(std::string& message, int problem) {
  if (problem == 0) return;
  message += ": ";
  message += std::strerror(problem);
}

// The library's message with the path and the system's reason where they show.
std::string explained(const char* message, const char* input, const char* output) {
  std::string text = message;
  if (text.starts_with(kCannotOpenInput)) {
    append_reason(text, input_problem(input));
  } else if (text == kCannotCreateOutput) {
    text += ": ";
    text += output;
    append_reason(text, output_problem(output));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: morlix-dwg-convert INPUT.dwg OUTPUT\n");
    return 1;
  }
  char error[1024] = {};
  int32_t skipped = 0;
  const int32_t written = morlix_dwg_export(argv[1], argv[2], &skipped, error, sizeof error);
  if (written < 0) {
    std::fprintf(stderr, "%s\n", explained(error, argv[1], argv[2]).c_str());
    return 1;
  }
  std::fprintf(stderr, "%d features written, %d skipped\n", written, skipped);
  return 0;
}
