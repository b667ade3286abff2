#pragma once

#include <stdint.h>

#if defined(MORLIX_DWG_STATIC)
#define MORLIX_DWG_API
#elif defined(_WIN32)
#if defined(MORLIX_DWG_BUILDING)
#define MORLIX_DWG_API __declspec(dllexport)
#else
#define MORLIX_DWG_API __declspec(dllimport)
#endif
#else
#define MORLIX_DWG_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Converts the DWG drawing at input_path into feature lines at output_path.
// Returns the number of features written, or -1 with a message in
// error_buffer (when it is not null and error_buffer_size is not 0). An
// output_path that leads to the input file is refused and the file left as is.
// *out_skipped receives the number of skipped entities on success only.
MORLIX_DWG_API int32_t morlix_dwg_export(const char* input_path, const char* output_path,
                                         int32_t* out_skipped, char* error_buffer,
                                         uint64_t error_buffer_size);

#ifdef __cplusplus
}
#endif
