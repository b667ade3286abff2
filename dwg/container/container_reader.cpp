/*
 * DwgContainerReader::decode splits a DWG file image into sections according to its version. R14
 * and R2000 share one decoder and R2007 has its own. R2004, R2010, R2013 and R2018 go through
 * R2004Container, whose page losses become diagnostics. The maintenance byte is taken from the
 * image before any decoding and stored in the sections afterwards.
 */
#include "dwg/container/container_reader.h"

#include <utility>

#include "dwg/container/r2004_container.h"

namespace dwg {

namespace {

// Every version's file header keeps its maintenance version in this byte.
constexpr std::size_t kMaintenanceVersionOffset = 0x0B;

}  // namespace

DwgStatus DwgContainerReader::decode(const std::uint8_t* data, std::size_t size,
                                     DwgSections& sections) {
  // Read first: the image may become the object data.
  const std::uint8_t maintenance =
      data != nullptr && size > kMaintenanceVersionOffset ? data[kMaintenanceVersionOffset] : 0;
  const DwgStatus status = decode_sections(data, size, sections);
  // Stored whatever the status, so a failed decode still records the header's byte; an image of 11
  // bytes or fewer, or a null one, records 0.
  sections.maintenance_version = maintenance;
  return status;
}

DwgStatus DwgContainerReader::decode_sections(const std::uint8_t* data, std::size_t size,
                                              DwgSections& sections) {
  switch (version) {
    case DwgVersion::r14:
    case DwgVersion::r2000:
      return decode_r2000(data, size, sections);
    case DwgVersion::r2007:
      return decode_r2007(data, size, sections);
    case DwgVersion::r2004:
    case DwgVersion::r2010:
    case DwgVersion::r2013:
    case DwgVersion::r2018: {
      R2004Container container;
      const DwgStatus status = container.decode_r2004(data, size, sections);
      // Page losses are reported even when decode_r2004 fails, so the diagnostics show pages
      // skipped before the failure.
      add_page_loss(container.page_loss(), "R2004 container");
      return status;
    }
    default:
      // Versions not listed, unknown among them, end with an invalid-structure status.
      return make_status(kStatusInvalidStructure, "Unknown DWG version");
  }
}

void DwgContainerReader::add_page_loss(const PageLoss& lost, const char* source) {
  const struct {
    std::uint64_t count;
    const char* code;
    const char* message;
  } kinds[] = {
      {lost.repeated, "dwg_section_page_repeated",
       "Section records named a data page that an earlier record had named; each page is "
       "decoded once, and the repeats were skipped."},
      {lost.over_budget, "dwg_section_page_over_budget",
       "Data pages that would have made the sections hold more than the file's pages can "
       "decompress to were not decoded."},
  };
  for (const auto& kind : kinds) {
    // Only kinds with a nonzero count add a diagnostic, and that count is passed to
    // make_diagnostic along with the version's display name.
    if (kind.count == 0) continue;
    cad::Diagnostic diagnostic =
        cad::make_diagnostic(kind.code, "Parse gap", kind.message, kind.count,
                             version_display_name(version), "Section pages");
    diagnostic.source = source;
    diagnostics.push_back(std::move(diagnostic));
  }
}

}  // namespace dwg
