#pragma once

#include <mutex>
#include <string>

namespace cad {

// The one lock over every font registry's caches and the font reader's
// last-error text: a host may convert drawings on several threads.
std::mutex& font_mutex();

// The message of the latest font-reading failure; empty until one fails and
// never cleared by a success.
std::string shx_last_error();
void set_shx_last_error(std::string text);

}  // namespace cad
