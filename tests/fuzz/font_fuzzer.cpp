// libFuzzer target: one font file image read by the font reader, every
// glyph's shape program interpreted into its outline.
#include <cstddef>
#include <cstdint>

#include "cad/shx_font.h"
#include "tests/fuzz/heap_limit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::HeapLimit limit(size);
  cad::ShxFont font;
  cad::ShxFont::parse(data, size, font);
  return 0;
}
