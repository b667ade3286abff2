/*
 * Locates one framed object's body within the shared object data and hands out bit readers bounded
 * to its main data, its string stream and its handle stream. The constructor finds the body once;
 * every reader then works from body_ and the framing sizes, and gets zero readable bytes when the
 * body is null. set_handle_stream_start rewrites the framing, so readers made after it use the new
 * start.
 */
#include "dwg/container/object_view.h"

#include <limits>

namespace dwg {

ObjectView::ObjectView(const std::uint8_t* object_data, std::uint64_t data_size,
                       std::uint64_t handle, const PreparedObject& framing, bool utf16_text)
    : handle_(handle), framing_(framing), utf16_text_(utf16_text) {
  const std::uint64_t offset = framing.offset;
  // Each test compares against what is left after the fields before it, so no sum can overflow;
  // with data_size 100, offset 90, ms_bytes 2, umc_bytes 1 and size_bytes 8, the last test fails
  // (8 > 7) and body_ stays null.
  if (object_data != nullptr && offset <= data_size && framing.ms_bytes <= data_size - offset &&
      framing.umc_bytes <= data_size - offset - framing.ms_bytes &&
      framing.size_bytes <= data_size - offset - framing.ms_bytes - framing.umc_bytes) {
    body_ = object_data + offset + framing.ms_bytes + framing.umc_bytes;
  }
}

void ObjectView::set_handle_stream_start(std::uint64_t start) {
  framing_.handle_stream_start = start;
  // The handle stream is counted from the new start to the end of the object.
  framing_.handle_stream_bits = framing_.size_bits - start;
}

BitReader ObjectView::main_reader() const {
  BitReader main(body_, body_ != nullptr ? size_bytes() : 0, code_page_);
  main.set_limit(handle_stream_start());
  const std::uint64_t end = handle_stream_start();
  // locate_string_stream takes a 32-bit position, so a start of zero or one above that range
  // leaves the string stream unlocated.
  if (utf16_text_ && end != 0 && end <= std::numeric_limits<std::uint32_t>::max()) {
    main.locate_string_stream(static_cast<std::uint32_t>(end));
  }
  return main;
}

BitReader ObjectView::entity_reader(std::uint64_t position) const {
  BitReader reader = this->reader(position, size_bits());
  reader.set_r2007_text(utf16_text_);
  // The string stream is attached only when the framing found one.
  if (framing_.has_string_stream && body_ != nullptr) {
    reader.set_string_stream(body_, size_bytes(), framing_.string_stream_pos);
  }
  return reader;
}

bool ObjectView::handle_stream_usable() const {
  const std::uint64_t start = handle_stream_start();
  const std::uint64_t bits = size_bits();
  // The bits must round up to no more bytes than the object has: 17 bits need 3 bytes.
  return body_ != nullptr && start <= bits && bits - start >= kMinHandleStreamBits &&
         bits / 8 + (bits % 8 != 0 ? 1 : 0) <= size_bytes();
}

BitReader ObjectView::reader(std::uint64_t start, std::uint64_t end) const {
  BitReader reader(body_, body_ != nullptr ? size_bytes() : 0, code_page_);
  reader.set_limit(end);
  reader.seek(start);
  return reader;
}

}  // namespace dwg
