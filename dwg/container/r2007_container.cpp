#include "dwg/container/container_reader.h"

namespace dwg {

DwgStatus DwgContainerReader::decode_r2007(const std::uint8_t*, std::size_t, DwgSections&) {
  return make_status(kStatusInvalidStructure, std::string("Unsupported DWG version: ") +
                                                  version_display_name(version) +
                                                  " container is not supported yet");
}

}  // namespace dwg
