/*
 * Tests the R2007 (AC1021) container reader. Each test builds a synthetic image with
 * R2007TestImage, decodes it through DwgContainerReader, and checks the extracted sections and the
 * diagnostics the reader records. r2007_build and r2007_context expose the page and section maps,
 * so decode_r2007_section can also be driven directly with a chosen byte budget. Container faults
 * are expected to become diagnostics with a zero status and to leave the caller's sections
 * untouched. Only input too small for the container yields a nonzero status.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dwg/container/container_reader.h"
#include "dwg/container/r2007_codecs.h"
#include "dwg/container/r2007_container.h"
#include "dwg/container/r2007_sections.h"
#include "tests/support/r2007_test_image.h"

namespace dwg {
namespace {

using testsupport::Bytes;
using testsupport::R2007TestImage;

// Collects the three outputs of one decode so that a case can check them together after the reader
// is gone.
struct R2007Decoded {
  DwgStatus status;
  DwgSections sections;
  std::vector<cad::Diagnostic> diagnostics;
};

// The {1, 2, 3} seed is what the fault cases look for afterwards, to prove that a failed decode
// wrote nothing into the sections. Diagnostics are copied out because the reader is local.
R2007Decoded r2007_decode(const Bytes& file) {
  R2007Decoded out;
  out.sections.header_vars = {1, 2, 3};  // a caller's store, replaced only on success
  DwgContainerReader reader(DwgVersion::r2007);
  out.status = reader.decode(file.data(), file.size(), out.sections);
  out.diagnostics = reader.diagnostics;
  return out;
}

std::vector<std::string> r2007_codes(const R2007Decoded& decoded) {
  std::vector<std::string> codes;
  for (const cad::Diagnostic& d : decoded.diagnostics) codes.push_back(d.code);
  return codes;
}

// Deterministic filler. Byte i is seed + 7 * i truncated to 8 bits, so seed 9 gives 9, 16, 23, …
// and wraps at i = 36 to 8.
Bytes r2007_bytes(std::size_t n, std::uint8_t seed) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return out;
}

TEST(R2007Container, ImageDecodesIntoItsSections) {
  // Both header storage modes must yield the same sections and the single success diagnostic.
  for (const bool stored_header : {false, true}) {
    SCOPED_TRACE(stored_header ? "stored header" : "compressed header");
    R2007TestImage image;
    image.stored_header = stored_header;
    image.add_required_sections();
    // Gives the object-data section a second page, so that the concatenation and a second data
    // region can be checked.
    image.sections[3].pages.push_back(r2007_bytes(300, 9));  // a second object-data page
    // An uncompressed extra section with encoding 1 is expected to come back unchanged in
    // aux_sections rather than in a named field.
    testsupport::R2007TestSection& info = image.add_section("AcDb:AppInfo", r2007_bytes(300, 5));
    info.encoding = 1;
    info.compressed = false;
    const Bytes file = image.build();
    const R2007Decoded decoded = r2007_decode(file);
    ASSERT_EQ(decoded.status.code, 0) << decoded.status.message;
    ASSERT_EQ(r2007_codes(decoded), std::vector<std::string>{"dwg_r2007_container_decoded"});
    const cad::Diagnostic& done = decoded.diagnostics.front();
    EXPECT_EQ(done.count, 5);
    EXPECT_EQ(done.version, "R2007/AC1021");
    EXPECT_EQ(done.source, "R2007 container");
    EXPECT_EQ(done.category, "Version gap");

    const DwgSections& s = decoded.sections;
    EXPECT_EQ(s.header_vars, image.sections[0].pages[0]);
    EXPECT_EQ(s.classes, image.sections[1].pages[0]);
    EXPECT_EQ(s.object_map, image.sections[2].pages[0]);
    // The object data is expected to be the two pages joined in their order, not just the first
    // page.
    Bytes objects = image.sections[3].pages[0];
    objects.insert(objects.end(), image.sections[3].pages[1].begin(),
                   image.sections[3].pages[1].end());
    EXPECT_EQ(s.object_data, objects);
    // The base is the file offset of the first object-data page, letting later code map data
    // offsets back to file positions.
    EXPECT_EQ(s.object_data_base, image.data_page_file_offsets[3]);
    EXPECT_EQ(s.object_map_page_size, 0x7400u);
    // One data region per object-data page. The second page is expected at data offset 64 with its
    // 300 bytes.
    ASSERT_EQ(s.data_regions.size(), 2u);
    EXPECT_EQ(s.data_regions[1].offset, 64u);
    EXPECT_EQ(s.data_regions[1].length, 300u);
    ASSERT_EQ(s.aux_sections.size(), 1u);
    EXPECT_EQ(s.aux_sections[0].name, "AcDb:AppInfo");
    EXPECT_EQ(s.aux_sections[0].bytes, info.pages[0]);
  }
}

TEST(R2007Container, PageMapKeysAreIdMagnitudes) {
  Bytes payload;
  // Offsets accumulate from 0. Id 5 sits at 0, id 0 at 0x100, id -5 at 0x180, and INT64_MIN at
  // 0x1C0. The entries of size 0 and size -3 are expected to be dropped without moving any later
  // offset.
  const std::pair<std::int64_t, std::int64_t> entries[] = {
      {0x100, 5}, {0x80, 0}, {0x40, -5}, {0, 7}, {-3, 8}, {0x20, INT64_MIN}};
  for (const auto& [size, id] : entries) {
    testsupport::put_u64(payload, payload.size(), static_cast<std::uint64_t>(size));
    testsupport::put_u64(payload, payload.size(), static_cast<std::uint64_t>(id));
  }
  payload.push_back(0xFF);  // no whole entry
  const R2007PageMap pages = parse_r2007_page_map(payload);
  ASSERT_EQ(pages.size(), 2u);
  // Id 0 is not kept but its size moves the later pages; -5 replaces 5.
  EXPECT_EQ(pages.at(5).page_id, -5);
  EXPECT_EQ(pages.at(5).offset, 0x180u);
  // The magnitude of INT64_MIN, 2^63, has no positive int64 form, so keys are unsigned and this
  // page is found under 1 << 63.
  const std::uint64_t min_key = std::uint64_t{1} << 63;
  EXPECT_EQ(pages.at(min_key).offset, 0x1C0u);
  EXPECT_EQ(magnitude(INT64_MIN), min_key);

  // Section records may name their pages by negative ids.
  R2007TestImage image;
  image.add_required_sections();
  // Records naming pages by negated ids must still resolve through the magnitude keys to the same
  // object-map bytes.
  image.negative_record_ids = true;
  const R2007Decoded decoded = r2007_decode(image.build());
  EXPECT_EQ(decoded.sections.object_map, image.sections[2].pages[0]);
}

// Each fault must leave status 0, exactly one diagnostic with the given code, and the caller's
// header_vars still {1, 2, 3}.
TEST(R2007Container, FaultsBecomeDiagnosticsAndKeepTheSections) {
  const auto with = [](auto change) {
    R2007TestImage image;
    image.add_required_sections();
    change(image);
    return image.build();
  };
  const Bytes whole = with([](R2007TestImage&) {});
  // Cutting the last 40 bytes of a valid image removes the end of the section map, while the page
  // map is still readable.
  const Bytes no_section_map(whole.begin(), whole.end() - 40);
  // A 0x480-byte file of zeros after the version string. Its header payload length reads as 0,
  // which is a header fault rather than a size fault.
  Bytes only_prefix(0x480, 0);
  std::copy_n("AC1021", 6, only_prefix.begin());
  const struct {
    const char* what;
    Bytes file;
    const char* code;
  } cases[] = {
      {"header size", with([](R2007TestImage& i) { i.header_size = 0x71; }),
       "dwg_r2007_header_decode_failed"},
      {"payload length INT32_MIN",
       with([](R2007TestImage& i) { i.header_length_override = INT32_MIN; }),
       "dwg_r2007_header_decode_failed"},
      {"payload length 0", only_prefix, "dwg_r2007_header_decode_failed"},
      {"page map offset near 2^64", with([](R2007TestImage& i) {
         // An offset this close to 2^64 would wrap when a length is added, so the bound check must
         // report it instead of wrapping into the file.
         i.page_map_offset_override = std::numeric_limits<std::uint64_t>::max() - 0x100;
       }),
       "dwg_r2007_page_map_out_of_bounds"},
      {"page map beyond the file",
       with([](R2007TestImage& i) { i.page_map_offset_override = 0x100000; }),
       "dwg_r2007_page_map_out_of_bounds"},
      {"section map id", with([](R2007TestImage& i) { i.section_map_id_override = 999; }),
       "dwg_r2007_section_map_missing"},
      {"section map cut", no_section_map, "dwg_r2007_section_map_out_of_bounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const R2007Decoded decoded = r2007_decode(c.file);
    EXPECT_EQ(decoded.status.code, 0) << decoded.status.message;
    EXPECT_EQ(r2007_codes(decoded), std::vector<std::string>{c.code});
    EXPECT_EQ(decoded.sections.header_vars, (Bytes{1, 2, 3}));
  }
  // One byte shorter than the 0x480-byte prefix is below the container's minimum. This is the only
  // case here that fails with status 6 and a message instead of a diagnostic.
  const R2007Decoded small = r2007_decode(Bytes(only_prefix.begin(), only_prefix.end() - 1));
  EXPECT_EQ(small.status.code, 6);
  EXPECT_EQ(small.status.message, "DWG data too small for R2007 container");
}

TEST(R2007Container, MissingObjectSectionsAreReported) {
  R2007TestImage image;
  image.add_required_sections();
  // The object map stays listed by name but has no pages. The success diagnostic is still emitted,
  // followed by the missing-sections one, and object data is still filled.
  image.sections[2].page_ids.clear();
  image.sections[2].pages = {};  // a named object map without pages
  const R2007Decoded decoded = r2007_decode(image.build());
  EXPECT_EQ(r2007_codes(decoded), (std::vector<std::string>{"dwg_r2007_container_decoded",
                                                            "dwg_r2007_object_sections_missing"}));
  EXPECT_TRUE(decoded.sections.object_map.empty());
  EXPECT_FALSE(decoded.sections.object_data.empty());
}

// What a bound cuts is counted in a diagnostic of the container.
TEST(R2007Container, BoundCutsAreDiagnosed) {
  const struct {
    const char* what;
    void (*change)(R2007TestImage&);
    const char* code;
    std::int32_t count;
  } cases[] = {
      {"a page named three times",
       [](R2007TestImage& i) {
         // Three records naming the same page count as two repeats; the first naming is kept.
         i.sections[3].records = {{0, 0}, {0, 0}, {0, 0}};
       },
       "dwg_section_page_repeated", 2},
      {"a page that decodes to more than the file can hold",
       [](R2007TestImage& i) {
         // A declared decompressed size of 1 GiB exceeds the budget a small file allows, so the
         // page is counted once as over budget.
         i.sections[2].pages[0] = r2007_bytes(2048, 3);
         i.sections[2].uncompressed_override = {std::uint64_t{1} << 30};
       },
       "dwg_section_page_over_budget", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2007TestImage image;
    image.add_required_sections();
    c.change(image);
    const R2007Decoded decoded = r2007_decode(image.build());
    const auto found = std::find_if(decoded.diagnostics.begin(), decoded.diagnostics.end(),
                                    [&](const cad::Diagnostic& d) { return d.code == c.code; });
    ASSERT_NE(found, decoded.diagnostics.end());
    EXPECT_EQ(found->count, c.count);
    EXPECT_EQ(found->source, "R2007 container");
    EXPECT_EQ(found->version, "R2007/AC1021");
  }
}

// The maps and a section context over a built image.
struct R2007Built {
  // The built image. The maps and sections refer to offsets in it.
  Bytes file;
  // Page and section maps read from the file. They stay default when reading fails.
  R2007Maps maps;
  // The section target of contexts made from this build. Decoding through such a context records
  // data regions here, as the placement test checks.
  DwgSections sections;
};

// A failed map read marks the test as failed through EXPECT_TRUE but still returns, with empty
// maps.
R2007Built r2007_build(R2007TestImage& image) {
  R2007Built built;
  built.file = image.build();
  DwgContainerReader reader(DwgVersion::r2007);
  auto maps = read_r2007_maps(reader, built.file.data(), built.file.size());
  EXPECT_TRUE(maps.has_value());
  if (maps) built.maps = std::move(*maps);
  return built;
}

// The last two members are default-initialised. The test reads lost counts and the remaining
// byte_budget back from the context after decoding.
R2007SectionContext r2007_context(R2007Built& built, std::uint64_t budget) {
  return R2007SectionContext{
      built.maps.pages, built.file.size(), built.file.data(), built.sections, budget, {}, {}};
}

// A fresh context per call, so each section gets the full budget and zeroed loss counts.
ByteVector r2007_section(R2007Built& built, std::size_t index, std::uint64_t budget) {
  R2007SectionContext context = r2007_context(built, budget);
  return decode_r2007_section(context, built.maps.sections.at(index));
}

TEST(R2007Sections, SizesFromTheFileAreBounded) {
  R2007TestImage image;
  image.add_required_sections();
  // A page that claims a terabyte, in a section that claims 16 GiB.
  image.sections[3].uncompressed_override = {std::uint64_t{1} << 40};
  image.sections[3].data_size = 0x3FFFFFFFF;
  R2007Built built = r2007_build(image);
  // The budget comes from the file size, so the claimed terabyte cannot be allocated. The real
  // page bytes must still lead the output.
  const ByteVector bounded = r2007_section(built, 3, r21_output_bound(built.file.size()));
  EXPECT_LE(bounded.size(), r21_output_bound(80));
  EXPECT_TRUE(std::equal(image.sections[3].pages[0].begin(), image.sections[3].pages[0].end(),
                         bounded.begin()));
}

// A page that does not fit what the budget has left is lost and counted: it
// is neither cut to the budget nor taken as stored.
TEST(R2007Sections, PagesBeyondTheBudgetAreLost) {
  R2007TestImage image;
  image.add_required_sections();
  Bytes header(400, 0x11);
  // A marker every 40 bytes keeps the page from being one run while it still compresses below 100
  // bytes, which the later assertion relies on.
  for (std::size_t i = 0; i < header.size(); i += 40) header[i] = static_cast<std::uint8_t>(i);
  image.sections[0].pages[0] = header;
  R2007Built built = r2007_build(image);
  const R2007Section& section = built.maps.sections.at(0);
  const std::uint64_t compressed = section.pages.at(0).compressed_size;
  ASSERT_LT(compressed, 100u);
  const struct {
    const char* what;
    std::uint64_t budget;
    bool kept;
  } cases[] = {
      {"budget below the compressed size", compressed - 1, false},
      {"budget below the decompressed size", header.size() - 1, false},
      {"budget of the page", header.size(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2007SectionContext context = r2007_context(built, c.budget);
    EXPECT_EQ(decode_r2007_section(context, section), c.kept ? header : Bytes{});
    EXPECT_EQ(context.lost.over_budget, c.kept ? 0u : 1u);
    // A kept page drains the budget to 0 (400 - 400). A lost page charges nothing and leaves the
    // budget as given.
    EXPECT_EQ(context.byte_budget, c.kept ? 0u : c.budget);
  }
}

// Every reading of an object-map page is charged to the budget, and a page
// that records name again is not decoded again.
TEST(R2007Sections, ObjectMapReadingsAreChargedOncePerPage) {
  constexpr std::uint64_t kDeclared = 1 << 20;
  // One map section of 319 pairs that compresses by its last run alone. Its
  // bytes from 8 on make a reading that starts among them no map.
  Bytes map = {0x02, 0x80};
  for (int i = 0; i < 299; ++i) {
    map.push_back(static_cast<std::uint8_t>(8 + i * 7 % 50));
    map.push_back(static_cast<std::uint8_t>(8 + i * 13 % 50));
  }
  map.resize(640, 0x08);
  const struct {
    const char* what;
    std::size_t records;
    std::uint64_t budget;
    std::uint64_t spent;
  } cases[] = {
      {"one page listed 50 times: its four readings", 50, 64 << 20, 4 * kDeclared},
      {"a budget for two readings", 1, 2 * kDeclared + kDeclared / 2, 2 * kDeclared},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2007TestImage image;
    image.add_required_sections();
    testsupport::R2007TestSection& handles = image.sections[2];
    handles.pages[0] = map;
    handles.uncompressed_override = {kDeclared};
    handles.records.assign(c.records, testsupport::R2007TestRecord{0, 0});
    R2007Built built = r2007_build(image);
    R2007SectionContext context = r2007_context(built, c.budget);
    EXPECT_EQ(decode_r2007_section(context, built.maps.sections.at(2)), map);
    // What was charged is the starting budget minus what the context has left.
    EXPECT_EQ(c.budget - context.byte_budget, c.spent);
    EXPECT_EQ(context.lost.repeated, c.records - 1);
  }
}

// Each page lands at its data offset whatever the order of the records; a
// page that is skipped leaves its range zero and moves no other.
TEST(R2007Sections, PagesArePlacedAtTheirDataOffsets) {
  const struct {
    const char* what;
    void (*skip)(R2007PageEntry&);
  } cases[] = {
      {"missing from the page map", nullptr},
      {"beyond the file, its offset wrapping",
       [](R2007PageEntry& e) { e.offset = std::numeric_limits<std::uint64_t>::max() - 0x400; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    R2007TestImage image;
    image.add_required_sections();
    testsupport::R2007TestSection& objects = image.sections[3];
    objects.pages = {r2007_bytes(64, 1), r2007_bytes(64, 2), r2007_bytes(64, 3)};
    // Out of order, and the first page named again further on.
    objects.records = {{2, 128}, {0, 0}, {1, 64}, {0, 192}};
    objects.data_size = 256;
    R2007Built built = r2007_build(image);
    // The id the image gave page 1, which is used as its key in the page map.
    const auto skipped = static_cast<std::uint64_t>(objects.page_ids[1]);
    if (c.skip == nullptr) {
      built.maps.pages.erase(skipped);
    } else {
      c.skip(built.maps.pages.at(skipped));
    }
    R2007SectionContext context = r2007_context(built, 1 << 20);
    // Page 0 fills 0 to 64, the skipped page leaves 64 to 128 zero, and page 2 fills 128 to 192.
    // The repeated record at 192 adds nothing, though data_size is 256.
    Bytes expected = objects.pages[0];
    expected.resize(128, 0);
    expected.insert(expected.end(), objects.pages[2].begin(), objects.pages[2].end());
    EXPECT_EQ(decode_r2007_section(context, built.maps.sections.at(3)), expected);
    // Regions follow record order: page 2 at 128 first, then page 0 at 0. Neither the skipped page
    // nor the repeat adds one.
    ASSERT_EQ(built.sections.data_regions.size(), 2u);
    EXPECT_EQ(built.sections.data_regions[0].offset, 128u);
    EXPECT_EQ(built.sections.data_regions[1].offset, 0u);
    EXPECT_EQ(context.lost.repeated, 1u);
  }
}

TEST(R2007Sections, ContentPicksTheCandidate) {
  // A classes page whose sentinel halves are swapped is repaired.
  R2007TestImage image;
  image.add_required_sections();
  Bytes& classes = image.sections[1].pages[0];
  // Rotating bytes 8 to 16 by eight swaps the two 8-byte halves of the first 16 bytes.
  std::rotate(classes.begin(), classes.begin() + 8, classes.begin() + 16);
  // An object map written without interleaving in a section that says it is.
  Bytes map(600, 0x01);
  map[0] = 0x02;
  map[1] = 0x58;
  image.sections[2].pages[0] = map;
  image.sections[2].interleave = false;
  R2007Built built = r2007_build(image);
  Bytes repaired = image.sections[1].pages[0];
  repair_swapped_sentinel(repaired);
  EXPECT_TRUE(has_classes_sentinel(repaired));
  // The decoded classes must equal a copy put through repair_swapped_sentinel. The object map must
  // come back as written.
  EXPECT_EQ(r2007_section(built, 1, 1 << 20), repaired);
  EXPECT_EQ(r2007_section(built, 2, 1 << 20), map);
}

}  // namespace
}  // namespace dwg
