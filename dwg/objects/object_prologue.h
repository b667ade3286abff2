#pragma once

#include <cstdint>
#include <optional>

#include "dwg/bits/bit_reader.h"
#include "dwg/bits/version_features.h"
#include "dwg/container/object_view.h"

namespace dwg {

// Reads the prologue that every object shares, on its main reader.
class ObjectPrologue {
 public:
  // `data_size` is the size of the whole object data, which bounds a preview.
  ObjectPrologue(const VersionFeatures& version, std::uint64_t data_size)
      : version_(version), data_size_(data_size) {}

  // The type code and, before R2010, the main-data size in bits that follows
  // it; R14 stores that size later, and it sets the handle-stream start
  // there. False on a reader error. `r14_stream_found`, when given, tells
  // whether an R14 object stored a plausible size.
  bool read_type_fields(BitReader& main, bool graphic, ObjectView& object,
                        bool* r14_stream_found = nullptr) const;

  // Own handle, extended data, the R14 main-data size and the preview of a
  // graphic object. False on a reader error or a preview beyond the data.
  bool read_rest(BitReader& main, bool graphic) const;

  // A non-graphic object's main reader past its prologue and common data,
  // at its own data; nothing when they cannot be read or an R14 object
  // stores no plausible main-data size.
  std::optional<BitReader> read_to_object_data(ObjectView& object) const;

 private:
  bool locate_r14_handle_stream(const BitReader& main, bool graphic, ObjectView& object) const;
  bool skip_preview(BitReader& reader) const;

  const VersionFeatures& version_;
  std::uint64_t data_size_;
};

}  // namespace dwg
