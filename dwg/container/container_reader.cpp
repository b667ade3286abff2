#include "dwg/container/container_reader.h"

#include "dwg/container/r2004_container.h"

namespace dwg {

DwgStatus DwgContainerReader::decode(const std::uint8_t* data, std::size_t size,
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
    case DwgVersion::r2018:
      return R2004Container().decode_r2004(data, size, sections);
    default:
      return make_status(kStatusInvalidStructure, "Unknown DWG version");
  }
}

}  // namespace dwg
