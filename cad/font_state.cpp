/*
 * Holds the process-wide font mutex and the last font-error text, which is read and written only
 * under that mutex.
 */
#include "cad/font_state.h"

#include <utility>

namespace cad {

namespace {

std::string& last_error_text() {
  // Reached only through the two locked accessors below.
  static std::string text;
  return text;
}

}  // namespace

std::mutex& font_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string shx_last_error() {
  const std::lock_guard<std::mutex> lock(font_mutex());
  return last_error_text();
}

void set_shx_last_error(std::string text) {
  const std::lock_guard<std::mutex> lock(font_mutex());
  last_error_text() = std::move(text);
}

}  // namespace cad
