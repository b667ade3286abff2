#include "morlix_dwg.h"

#include <cstring>
#include <string_view>

namespace {

void deliver_message(std::string_view message, char* buffer, uint64_t size) {
  if (buffer == nullptr || size == 0) return;
  std::memset(buffer, 0, size);
  const auto count = message.size() < size - 1 ? message.size() : size - 1;
  std::memcpy(buffer, message.data(), count);
}

}  // namespace

extern "C" int32_t morlix_dwg_export(const char* input_path, const char* output_path,
                                     int32_t* out_skipped, char* error_buffer,
                                     uint64_t error_buffer_size) {
  if (input_path == nullptr || output_path == nullptr || out_skipped == nullptr) {
    deliver_message("Invalid import arguments", error_buffer, error_buffer_size);
    return -1;
  }
  deliver_message("Cannot process DWG drawing", error_buffer, error_buffer_size);
  return -1;
}
