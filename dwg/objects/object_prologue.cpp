#include "dwg/objects/object_prologue.h"

#include <optional>

#include "dwg/objects/common_entity_data.h"

namespace dwg {

namespace {

// Skips the extended data at the reader's position; an entry longer than the
// rest of the data ends the list without an error.
void skip_extended_data(BitReader& reader) {
  while (!reader.has_error()) {
    const std::uint64_t size = reader.read_bs();
    if (size == 0) return;
    reader.read_handle();
    if (size * 8 > reader.remaining_bits()) return;
    reader.seek(reader.position() + size * 8);
  }
}

// R14 stores the size of an object's main data in bits after its extended
// data; a plausible value becomes the object's handle-stream start.
std::optional<std::uint64_t> read_r14_stream_start(BitReader& reader, std::uint64_t size_bits) {
  const std::uint64_t stored = reader.read_rl();
  if (reader.has_error() || stored == 0 || stored > size_bits || stored < reader.position()) {
    return std::nullopt;
  }
  return stored;
}

}  // namespace

bool ObjectPrologue::read_type_fields(BitReader& main, bool graphic, ObjectView& object,
                                      bool* r14_stream_found) const {
  if (version_.from_r2010) {
    main.read_ot();
  } else {
    main.read_bs();
    if (!version_.r14) main.read_rl();
  }
  if (main.has_error()) return false;
  if (version_.r14) {
    const bool found = locate_r14_handle_stream(main, graphic, object);
    if (r14_stream_found != nullptr) *r14_stream_found = found;
    main.set_limit(object.handle_stream_start());
  }
  return true;
}

std::optional<BitReader> ObjectPrologue::read_to_object_data(ObjectView& object) const {
  BitReader main = object.main_reader();
  bool r14_stream_found = true;
  cad::Entity unused;
  EntityHandleLayout layout;
  if (!read_type_fields(main, false, object, &r14_stream_found) || !r14_stream_found ||
      !read_rest(main, false) || !read_entity_common(version_, main, false, unused, layout)) {
    return std::nullopt;
  }
  return main;
}

bool ObjectPrologue::read_rest(BitReader& main, bool graphic) const {
  main.read_handle();
  skip_extended_data(main);
  if (version_.r14 && !graphic) main.read_rl();  // taken by locate_r14_handle_stream
  if (graphic && !skip_preview(main)) return false;
  return !main.has_error();
}

// R14 stores the size of the main data after the extended data, and for
// an entity after its preview.
bool ObjectPrologue::locate_r14_handle_stream(const BitReader& main, bool graphic,
                                              ObjectView& object) const {
  BitReader ahead = main;
  ahead.read_handle();
  skip_extended_data(ahead);
  if (graphic && !skip_preview(ahead)) return false;
  const std::optional<std::uint64_t> stored = read_r14_stream_start(ahead, object.size_bits());
  if (!stored) return false;
  object.set_handle_stream_start(*stored);
  return true;
}

// The preview flag and, when set, the preview: its size is an RL before
// R2010 and a BLL from R2010 on. False when it runs past the main data.
bool ObjectPrologue::skip_preview(BitReader& reader) const {
  if (!reader.read_b()) return true;
  const std::uint64_t preview = version_.from_r2010 ? reader.read_bll() : reader.read_rl();
  if (preview == 0 || preview >= data_size_) return true;
  if (reader.has_error() || preview * 8 > reader.remaining_bits()) return false;
  reader.seek(reader.position() + preview * 8);
  return true;
}

}  // namespace dwg
