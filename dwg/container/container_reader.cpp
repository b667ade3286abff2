#include "dwg/container/container_reader.h"

namespace dwg {

void DwgContainerReader::decode(DwgStatus& status, const std::uint8_t* data, std::size_t size,
                                DwgSections& sections) {
  switch (version) {
    case DwgVersion::r14:
    case DwgVersion::r2000:
      decode_r2000(status, data, size, sections);
      return;
    case DwgVersion::r2007:
      decode_r2007(status, data, size, sections);
      return;
    case DwgVersion::r2004:
    case DwgVersion::r2010:
    case DwgVersion::r2013:
    case DwgVersion::r2018:
      decode_r2004(status, data, size, sections);
      return;
    default:
      status = make_status(kStatusInvalidStructure, "Unknown DWG version");
      return;
  }
}

}  // namespace dwg
