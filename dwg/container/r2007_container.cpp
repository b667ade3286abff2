#include "dwg/container/container_reader.h"

namespace dwg {

void DwgContainerReader::decode_r2007(DwgStatus& status, const std::uint8_t*, std::size_t,
                                      DwgSections&) {
  status = make_status(kStatusInvalidStructure, std::string("Unsupported DWG version: ") +
                                                    version_display_name(version) +
                                                    " container is not supported yet");
}

}  // namespace dwg
