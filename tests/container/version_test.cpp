/*
 * Tests detect_dwg_version, which picks a DwgVersion from the first six bytes, and
 * version_display_name. On failure detection returns code 6 with a message and leaves the caller's
 * version untouched. detect passes the string's length explicitly, so embedded NUL bytes reach the
 * function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwg/bits/dwg_version.h"

namespace dwg {
namespace {

DwgStatus detect(const std::string& bytes, DwgVersion& version) {
  return detect_dwg_version(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            version);
}

TEST(DetectDwgVersion, RecognisesEveryVersionString) {
  const struct {
    const char* tag;
    DwgVersion version;
  } cases[] = {
      {"AC1014", DwgVersion::r14},   {"AC1015", DwgVersion::r2000}, {"AC1018", DwgVersion::r2004},
      {"AC1021", DwgVersion::r2007}, {"AC1024", DwgVersion::r2010}, {"AC1027", DwgVersion::r2013},
      {"AC1032", DwgVersion::r2018},
  };
  for (const auto& c : cases) {
    DwgVersion version = DwgVersion::unknown;
    // Ten NUL bytes follow the tag to show that bytes after it do not matter.
    const DwgStatus status = detect(std::string(c.tag) + std::string(10, '\0'), version);
    EXPECT_EQ(status.code, 0) << c.tag;
    EXPECT_TRUE(status.message.empty()) << c.tag;
    EXPECT_EQ(version, c.version) << c.tag;
  }
}

TEST(DetectDwgVersion, ReadsOnlyTheFirstSixBytes) {
  DwgVersion version = DwgVersion::unknown;
  EXPECT_EQ(detect(std::string("AC1015\0xyz", 10), version).code, 0);
  EXPECT_EQ(version, DwgVersion::r2000);
  // Exactly six bytes suffice.
  EXPECT_EQ(detect("AC1014", version).code, 0);
  EXPECT_EQ(version, DwgVersion::r14);
}

TEST(DetectDwgVersion, RejectsShortAndUnknownInput) {
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"AC101", "File too small for version string"},
      {"", "File too small for version string"},
      {"AC1009 and more", "Unsupported DWG version: AC1009"},
      {std::string("AC10\0\0xx", 8), "Unsupported DWG version: AC10"},
      {"ac1015", "Unsupported DWG version: ac1015"},
      {"\x1b]0;\x07\r", "Unsupported DWG version: \\x1b]0;\\x07\\x0d"},
      {"\x9b[2J\xff~", "Unsupported DWG version: \\x9b[2J\\xff~"},
  };
  for (const auto& c : cases) {
    DwgVersion version = DwgVersion::r2013;
    const DwgStatus status = detect(c.bytes, version);
    EXPECT_EQ(status.code, 6) << c.message;
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(version, DwgVersion::r2013) << "unchanged on failure";
  }
  DwgVersion version = DwgVersion::unknown;
  // A null pointer is rejected even with a non-zero size.
  EXPECT_EQ(detect_dwg_version(nullptr, 100, version).code, 6);
}

TEST(VersionDisplayName, NamesEveryIndexAndUnknownOutside) {
  // Index 0 and the first index past the last version both name Unknown, as does any larger value
  // such as 255.
  const std::vector<std::string> expected = {"Unknown",      "R14/AC1014",    "R2000/AC1015",
                                             "R2004/AC1018", "R2007/AC1021",  "R2010/AC1024",
                                             "R2013/AC1027", "R2018+/AC1032", "Unknown"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(version_display_name(static_cast<DwgVersion>(i)), expected[i]) << i;
  }
  EXPECT_STREQ(version_display_name(static_cast<DwgVersion>(255)), "Unknown");
}

}  // namespace
}  // namespace dwg
