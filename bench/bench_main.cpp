// Benchmark: converts drawings in-process through the library's public entry,
// several times each, and reports input MB/s, output lines/s and the peak
// resident memory of the process during one conversion of each drawing
// (heap freed by earlier conversions is returned first).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "morlix_dwg.h"

namespace {

struct Options {
  int iterations = 10;
  std::string output;
  bool own_output = false;  // the default file, removed at the end
  std::vector<std::string> drawings;
};

struct Totals {
  double seconds = 0.0;
  double bytes = 0.0;
  double lines = 0.0;
};

void usage() {
  std::fprintf(stderr,
               "usage: morlix-dwg-bench [-n ITERATIONS] [-o OUTPUT] DRAWING...\n"
               "  converts each drawing ITERATIONS times (default 10) into OUTPUT\n"
               "  (default: a file in the temporary directory)\n");
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "-n" || arg == "-o") && i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "-o") {
        options.output = value;
      } else {
        options.iterations = std::atoi(value);
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return false;
    } else {
      options.drawings.push_back(arg);
    }
  }
  if (options.output.empty()) {
    options.output = (std::filesystem::temp_directory_path() / "morlix-dwg-bench.jsonl").string();
    options.own_output = true;
  }
  return options.iterations > 0 && !options.drawings.empty();
}

// A value in kB from /proc/self/status ("VmHWM", "VmRSS"); 0 when unknown.
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  const std::size_t length = std::strlen(key);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':') {
      return std::atol(line.c_str() + length + 1);
    }
  }
  return 0;
}

// Starts a new peak: freed heap goes back to the system, then the kernel sets
// the high-water mark to the current size.
void reset_peak_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Input sizes in MB (10^6 bytes); memory in MiB (2^20 bytes), as the kernel
// counts it in KiB.
double megabytes(double bytes) {
  return bytes / 1e6;
}

double mebibytes(long kib) {
  return static_cast<double>(kib) / 1024.0;
}

// Converts one drawing `iterations` times; false when a conversion fails.
bool bench_drawing(const std::string& drawing, const Options& options, Totals& totals) {
  std::error_code error;
  const auto size = std::filesystem::file_size(drawing, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", drawing.c_str(), error.message().c_str());
    return false;
  }
  reset_peak_memory();
  const long baseline_kb = status_kb("VmRSS");
  long peak_kb = 0;
  double seconds = 0.0;
  double best = 0.0;
  std::int32_t lines = 0;
  std::int32_t skipped = 0;
  for (int i = 0; i < options.iterations; ++i) {
    char message[512] = {};
    if (i != 0) reset_peak_memory();
    const auto start = std::chrono::steady_clock::now();
    lines = morlix_dwg_export(drawing.c_str(), options.output.c_str(), &skipped, message,
                              sizeof message);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (lines < 0) {
      std::fprintf(stderr, "%s: %s\n", drawing.c_str(), message);
      return false;
    }
    seconds += elapsed;
    best = i == 0 || elapsed < best ? elapsed : best;
    const long run_peak_kb = status_kb("VmHWM");
    peak_kb = run_peak_kb > peak_kb ? run_peak_kb : peak_kb;
  }
  const double bytes = static_cast<double>(size) * options.iterations;
  const double all_lines = static_cast<double>(lines) * options.iterations;
  std::printf(
      "%s\n  %.2f MB, %d lines, %d skipped; %d runs, mean %.1f ms, best %.1f ms\n"
      "  %.1f MB/s input, %.0f lines/s output; peak RSS %.1f MiB (%.1f MiB before)\n",
      drawing.c_str(), megabytes(static_cast<double>(size)), lines, skipped, options.iterations,
      1e3 * seconds / options.iterations, 1e3 * best, megabytes(bytes) / seconds,
      all_lines / seconds, mebibytes(peak_kb), mebibytes(baseline_kb));
  totals.seconds += seconds;
  totals.bytes += bytes;
  totals.lines += all_lines;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    usage();
    return 2;
  }
  Totals totals;
  bool ok = true;
  for (const std::string& drawing : options.drawings)
    ok = bench_drawing(drawing, options, totals) && ok;
  if (totals.seconds > 0.0) {
    std::printf("total\n  %.2f MB in %.3f s: %.1f MB/s input, %.0f lines/s output\n",
                megabytes(totals.bytes), totals.seconds, megabytes(totals.bytes) / totals.seconds,
                totals.lines / totals.seconds);
  }
  std::error_code ignored;
  if (options.own_output) std::filesystem::remove(options.output, ignored);
  return ok ? 0 : 1;
}
