/*
 * C entry point: it checks the pointer arguments, runs the export and turns any exception into a
 * message, which on a negative result is copied into the caller's buffer.
 */
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "export/drawing_export.h"
#include "morlix_dwg.h"

namespace {

// Copies at most size - 1 bytes of the message and zero-fills the rest.
void deliver_message(std::string_view message, char* buffer, std::uint64_t size) {
  if (buffer == nullptr || size == 0) return;
  std::memset(buffer, 0, size);
  // For example, size 8 and a 20-byte message copy 7 bytes, and byte 7 stays zero.
  const std::uint64_t count = message.size() < size - 1 ? message.size() : size - 1;
  std::memcpy(buffer, message.data(), count);
}

}  // namespace

extern "C" int32_t morlix_dwg_export(const char* input_path, const char* output_path,
                                     int32_t* out_skipped, char* error_buffer,
                                     uint64_t error_buffer_size) {
  std::string error;
  std::int32_t result = -1;
  if (input_path == nullptr || output_path == nullptr || out_skipped == nullptr) {
    error = "Invalid import arguments";
  } else {
    try {
      std::int32_t skipped = 0;
      result = dwg::export_drawing(input_path, output_path, skipped, error);
      // On failure *out_skipped is left untouched.
      if (result >= 0) *out_skipped = skipped;
    } catch (const std::bad_alloc&) {
      error = "DWG exceeds available memory";
    } catch (const std::exception& failure) {
      error = failure.what();
    } catch (...) {
      error = "Cannot process DWG drawing";
    }
  }
  // The buffer is only written on failure.
  if (result < 0) deliver_message(error, error_buffer, error_buffer_size);
  return result;
}
