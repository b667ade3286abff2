// 8-bit text read by the drawing's code page: chinese_text.dwg in R2004 (code
// page 39, GBK bytes) against its R2018 re-save (UTF-16).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/scene_graph.h"
#include "dwg/bits/code_page.h"
#include "dwg/objects/dwg_parser.h"
#include "tests/support/samples.h"

namespace {

// Keeps the parser and the scene graph that load_file fills together in one heap object, which
// load hands back.
struct Drawing {
  dwg::DwgParser parser;
  cad::SceneGraph graph;
};

std::unique_ptr<Drawing> load(const std::string& folder) {
  auto drawing = std::make_unique<Drawing>();
  const auto path = testsupport::samples_dir() / folder / "chinese_text.dwg";
  // A failed load is recorded as a test failure, but the drawing is still returned, so the checks
  // below run on whatever was read.
  EXPECT_TRUE(drawing->parser.load_file(path.string(), drawing->graph).ok()) << path;
  return drawing;
}

// The text with each \U+XXXX escape read as its character: the R2004 copy
// writes one multiline text (handle 311039) with them, the re-save with the
// characters themselves.
std::string without_unicode_escapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs "\U+" at i followed by four hex digits; the i + 7 bound keeps the four-digit
    // check inside the string.
    if (text.compare(i, 3, "\\U+") == 0 && i + 7 <= text.size() &&
        std::all_of(text.begin() + i + 3, text.begin() + i + 7,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      // The four digits are parsed as hex and the code point is passed to append_utf8, so
      // "\U+0041" adds "A".
      dwg::append_utf8(out, std::stoul(text.substr(i + 3, 4), nullptr, 16));
      // Adding 6 here and 1 in the loop header skips all seven characters of the escape.
      i += 6;
    } else {
      // A backslash without "U+" and four hex digits after it is copied unchanged.
      out.push_back(text[i]);
    }
  }
  return out;
}

// Tag and text of every text, multiline text and attribute, by handle.
std::map<std::uint64_t, std::string> texts(const Drawing& drawing) {
  std::map<std::uint64_t, std::string> found;
  for (const cad::Entity& entity : drawing.graph.entities()) {
    if (const cad::TextGeometry* text = entity.text()) {
      // Texts without a tag start with "|", as the expected entry for handle 1315542 shows; a
      // repeated handle keeps only its last text.
      found[entity.handle] = text->tag + "|" + without_unicode_escapes(text->text);
    }
  }
  return found;
}

std::vector<std::string> layer_names(const Drawing& drawing) {
  std::vector<std::string> names;
  for (const cad::Layer& layer : drawing.graph.layers()) names.push_back(layer.name);
  // Sorting lets the two copies compare equal whatever order their layer tables come in.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::uint64_t, std::string> block_names(const Drawing& drawing) {
  std::map<std::uint64_t, std::string> names;
  for (const cad::Block& block : drawing.graph.blocks())
    names[block.block_header_handle] = block.name;
  return names;
}

std::size_t non_ascii_count(const std::map<std::uint64_t, std::string>& by_handle) {
  // An entry counts once if any of its bytes is 0x80 or above, that is, if it holds any multi-byte
  // UTF-8 character.
  return std::count_if(by_handle.begin(), by_handle.end(), [](const auto& entry) {
    return std::any_of(entry.second.begin(), entry.second.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  });
}

TEST(CodePageSamples, ChineseTextReadsAsItsUtf16Copy) {
  REQUIRE_SAMPLES();
  const auto gbk = load("2004");
  const auto utf16 = load("2018");
  // After both loads the current code page must be back at its default, so the R2004 drawing's
  // code page does not carry over to later reads.
  EXPECT_EQ(dwg::current_code_page(), dwg::kDefaultCodePage);

  const auto gbk_texts = texts(*gbk);
  const auto utf16_texts = texts(*utf16);
  EXPECT_EQ(gbk_texts.size(), 830u);
  // More than 100 non-ASCII texts shows that the GBK bytes really were converted.
  EXPECT_GT(non_ascii_count(gbk_texts), 100u);
  // Each UTF-16 text must exist under the same handle in the GBK copy with identical bytes; the
  // size check after the loop covers texts found only in the GBK copy.
  for (const auto& [handle, text] : utf16_texts) {
    const auto found = gbk_texts.find(handle);
    ASSERT_NE(found, gbk_texts.end()) << handle;
    EXPECT_EQ(found->second, text) << handle;
  }
  EXPECT_EQ(gbk_texts.size(), utf16_texts.size());
  EXPECT_EQ(gbk_texts.at(1315542), "|无填充区域喷黑色粉末");

  const std::vector<std::string> layers = layer_names(*gbk);
  EXPECT_EQ(layers, layer_names(*utf16));
  EXPECT_NE(std::find(layers.begin(), layers.end(), "剖面线"), layers.end());
  EXPECT_EQ(block_names(*gbk), block_names(*utf16));
}

}  // namespace
