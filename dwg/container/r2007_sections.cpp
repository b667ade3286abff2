#include "dwg/container/r2007_sections.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "cad/huge_pages.h"
#include "dwg/bits/debug_log.h"
#include "dwg/container/file_bytes.h"
#include "dwg/container/r2007_codecs.h"

namespace dwg {

namespace {

// No section grows beyond this, whatever it declares.
constexpr std::uint64_t kMaxSectionBytes = 0x1F400000;
constexpr std::uint64_t kInterleaved = 4;
constexpr std::uint8_t kObjectMarker[4] = {0xCA, 0x0D, 0x00, 0x00};

enum class Kind { other, objects, handles, classes, header };

Kind kind_of(const std::string& name) {
  if (name.find("AcDb:Handles") != std::string::npos) return Kind::handles;
  if (name.find("AcDb:Classes") != std::string::npos) return Kind::classes;
  if (name.find("AcDb:Header") != std::string::npos) return Kind::header;
  if (name.find("AcDb:AcDbObjects") != std::string::npos) return Kind::objects;
  return Kind::other;
}

bool starts_with_marker(const ByteVector& bytes, std::size_t at) {
  return bytes.size() >= at + 4 && std::equal(kObjectMarker, kObjectMarker + 4, bytes.begin() + at);
}

bool has_any_sentinel(const ByteVector& bytes) {
  return has_classes_sentinel(bytes) || has_swapped_classes_sentinel(bytes);
}

unsigned byte_at(const ByteVector& bytes, std::size_t at) {
  return at < bytes.size() ? bytes[at] : 0u;
}

// "%02x " for the first `count` bytes, 0 where absent.
std::string hex_prefix(const ByteVector& bytes, std::size_t count) {
  std::string text;
  char cell[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(cell, sizeof cell, "%02x", byte_at(bytes, i));
    if (i != 0) text += ' ';
    text += cell;
  }
  return text;
}

// One page of a section located in the file, with its sizes.
struct PageSource {
  const R2007SectionPage* record = nullptr;
  const std::uint8_t* data = nullptr;
  std::uint64_t file_offset = 0;
  std::uint64_t encoded = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};

// The decoding of one section: its name, kind and what it may still take.
class SectionDecoder {
 public:
  SectionDecoder(R2007SectionContext& context, const R2007Section& section)
      : context_(context), section_(section), kind_(kind_of(section.name)) {}

  ByteVector run() {
    reserve_output();
    for (const R2007SectionPage& record : section_.pages) {
      PageSource page;
      if (!locate(record, page)) continue;
      ByteVector chosen = choose(page);
      place(record, std::move(chosen));
    }
    if (section_.data_size != 0 && out_.size() > section_.data_size) {
      out_.resize(static_cast<std::size_t>(section_.data_size));
    }
    return std::move(out_);
  }

 private:
  // Sizes the output once for what its pages can place: each page grows it
  // by at most its own bytes, no more than its stored bytes decode to.
  void reserve_output() {
    std::uint64_t bound = 0;
    for (const R2007SectionPage& record : section_.pages) {
      PageSource page;
      if (find_page(record, page)) {
        bound += std::min(page.uncompressed, r21_output_bound(page.encoded));
      }
      if (bound >= context_.byte_budget) break;
    }
    out_.reserve(
        static_cast<std::size_t>(std::min({bound, kMaxSectionBytes, context_.byte_budget})));
    cad::advise_huge_pages(out_.data(), out_.capacity());
  }

  // The page of a record and its sizes; false when the file does not hold it.
  bool find_page(const R2007SectionPage& record, PageSource& page) const {
    const auto found = context_.page_map.find(magnitude(record.page_id));
    if (found == context_.page_map.end()) return false;
    const R2007PageEntry& entry = found->second;
    const auto encoded = static_cast<std::uint64_t>(entry.size);
    if (encoded == 0 || !fits_in_file(entry.offset, kR2007PageBase, context_.file_size)) {
      return false;
    }
    page.file_offset = entry.offset + kR2007PageBase;
    if (!fits_in_file(page.file_offset, encoded, context_.file_size)) return false;
    page.record = &record;
    page.data = context_.file_data + page.file_offset;
    page.encoded = encoded;
    page.compressed = record.compressed_size != 0 ? record.compressed_size : encoded;
    page.uncompressed =
        std::min({record.uncompressed_size, kMaxSectionBytes, context_.byte_budget});
    return true;
  }

  bool locate(const R2007SectionPage& record, PageSource& page) const {
    if (!find_page(record, page)) return false;
    const std::uint64_t encoded = page.encoded;
    if (kind_ == Kind::handles || kind_ == Kind::classes || kind_ == Kind::header) {
      debug_log(
          "[DWG] R2007 decode section '%s' page_id=%lld file_off=0x%llx encoded=%zu comp=%zu "
          "uncomp=%llu encoding=%llu\n",
          section_.name.c_str(), static_cast<long long>(record.page_id),
          static_cast<unsigned long long>(page.file_offset), static_cast<std::size_t>(encoded),
          static_cast<std::size_t>(page.compressed),
          static_cast<unsigned long long>(record.uncompressed_size),
          static_cast<unsigned long long>(section_.encoding));
    }
    return context_.byte_budget != 0;
  }

  ByteVector decode(const PageSource& page, bool raw, std::uint64_t start) const {
    return decode_r2007_data_page(page.data, page.encoded, page.compressed, page.uncompressed,
                                  section_.encoding, raw, start);
  }

  bool interleaved() const { return section_.encoding == kInterleaved; }

  ByteVector choose(const PageSource& page) {
    const std::uint64_t encoding = section_.encoding;
    if (record_is_stored(page, encoding)) {
      const std::uint64_t count = std::min(page.record->page_size, page.encoded);
      return ByteVector(page.data, page.data + count);
    }
    if (kind_ == Kind::handles) log_handles_deinterleaved(page);
    ByteVector primary = decode(page, false, 0);
    // The shifted readings: scored for the object map, tried by content for
    // the others.
    ByteVector plus8;
    ByteVector plus9;
    if (interleaved() && page.compressed > 8 && page.compressed < page.uncompressed &&
        kind_ != Kind::other) {
      if (kind_ == Kind::handles) {
        plus8 = decode(page, false, 8);
        plus9 = decode(page, false, 9);
      } else if (pick_shifted(page, primary) && kind_ == Kind::objects) {
        return primary;
      }
    }
    if (!interleaved() || (kind_ != Kind::handles && kind_ != Kind::classes)) return primary;
    ByteVector alternative = decode(page, true, 0);
    ByteVector better;
    if (kind_ == Kind::handles) better = best_scored(page, primary, alternative, plus8, plus9);
    return final_choice(page, std::move(primary), std::move(alternative), std::move(better));
  }

  static bool record_is_stored(const PageSource& page, std::uint64_t encoding) {
    return page.uncompressed == 0 || (encoding != 1 && encoding != kInterleaved);
  }

  void log_handles_deinterleaved(const PageSource& page) const {
    if (!is_debug_enabled()) return;
    const ByteVector plain = deinterleave_rs_blocks(
        page.data, page.encoded, page.encoded / kCodewordSize, kDataCodewordData);
    debug_log("[DWG] R2007 Handles deinterleaved first 20: %s \n", hex_prefix(plain, 20).c_str());
  }

  // Replaces `primary` by a shifted reading when the content says so; each
  // reading is decoded only when a rule looks at it.
  bool pick_shifted(const PageSource& page, ByteVector& primary) const {
    const bool marker = primary.size() >= 12 && starts_with_marker(primary, 8);
    const long long id = page.record->page_id;
    const char* name = section_.name.c_str();
    ByteVector plus8;
    if ((kind_ == Kind::objects && marker) ||
        (kind_ == Kind::classes && !has_any_sentinel(primary))) {
      plus8 = decode(page, false, 8);
    }
    if ((kind_ == Kind::objects && marker && starts_with_marker(plus8, 0)) ||
        (kind_ == Kind::classes && has_any_sentinel(plus8))) {
      debug_log("[DWG] R2007 section '%s' page_id=%lld selected +8 compressed payload candidate\n",
                name, id);
      primary = std::move(plus8);
      return true;
    }
    if (kind_ == Kind::objects && marker) {
      ByteVector plus9 = decode(page, false, 9);
      if (starts_with_marker(plus9, 0)) {
        debug_log(
            "[DWG] R2007 section '%s' page_id=%lld selected +9 compressed payload candidate\n",
            name, id);
        primary = std::move(plus9);
        return true;
      }
    }
    if (kind_ == Kind::objects && page.record->data_offset == 0 && is_debug_enabled()) {
      if (plus8.empty()) plus8 = decode(page, false, 8);
      debug_log("[DWG] R2007 AcDbObjects candidates normal=%s skip8=%s\n",
                hex_prefix(primary, 12).c_str(), hex_prefix(plus8, 12).c_str());
    }
    return false;
  }

  // The candidate with the strictly highest object-map score over the
  // primary's, or nothing when the primary scores best.
  ByteVector best_scored(const PageSource& page, const ByteVector& primary,
                         const ByteVector& alternative, const ByteVector& plus8,
                         const ByteVector& plus9) const {
    struct Candidate {
      const char* name;
      const ByteVector* bytes;
      std::int64_t score;
    };
    Candidate all[4];
    std::size_t count = 0;
    all[count++] = {"primary", &primary, score_object_map_candidate(primary)};
    all[count++] = {"non-interleaved", &alternative, score_object_map_candidate(alternative)};
    if (!plus8.empty()) all[count++] = {"+8", &plus8, score_object_map_candidate(plus8)};
    if (!plus9.empty()) all[count++] = {"+9", &plus9, score_object_map_candidate(plus9)};
    const long long id = page.record->page_id;
    if (is_debug_enabled() && page.record->data_offset == 0) {
      std::string line = "[DWG] R2007 Handles candidate scores page_id=" + std::to_string(id);
      for (std::size_t i = 0; i < count; ++i) {
        line += std::string(" ") + all[i].name + "=" + std::to_string(all[i].score);
      }
      debug_log("%s\n", line.c_str());
      for (std::size_t i = 0; i < count; ++i) {
        debug_log("[DWG] R2007 Handles candidate %s first=%s size=%zu\n", all[i].name,
                  hex_prefix(*all[i].bytes, 12).c_str(), all[i].bytes->size());
      }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < count; ++i) {
      if (all[i].score > all[best].score) best = i;
    }
    if (best == 0) return {};
    debug_log(
        "[DWG] R2007 Handles page_id=%lld selected %s candidate score=%lld primary_score=%lld\n",
        id, all[best].name, static_cast<long long>(all[best].score),
        static_cast<long long>(all[0].score));
    return *all[best].bytes;
  }

  bool plausible(const ByteVector& bytes) const {
    return kind_ == Kind::handles ? is_plausible_object_map(bytes) : has_classes_sentinel(bytes);
  }

  ByteVector final_choice(const PageSource& page, ByteVector primary, ByteVector alternative,
                          ByteVector better) const {
    const long long id = page.record->page_id;
    if (!plausible(primary) && plausible(alternative)) {
      debug_log(
          "[DWG] R2007 section '%s' page_id=%lld selected non-interleaved data-page candidate\n",
          section_.name.c_str(), id);
      return alternative;
    }
    if (!better.empty()) return better;
    if (kind_ == Kind::classes && has_swapped_classes_sentinel(primary)) {
      debug_log("[DWG] R2007 Classes page_id=%lld repaired split initial literal sentinel\n", id);
      repair_swapped_sentinel(primary);
      return primary;
    }
    if (kind_ == Kind::classes) {
      debug_log("[DWG] R2007 Classes candidate primary=%s alt=%s\n", hex_prefix(primary, 4).c_str(),
                hex_prefix(alternative, 4).c_str());
    } else if (page.record->data_offset == 0) {
      debug_log("[DWG] R2007 Handles candidate primary=%s alt=%s\n",
                hex_prefix(primary, 16).c_str(), hex_prefix(alternative, 4).c_str());
    }
    return primary;
  }

  // Writes the page's bytes at its data offset, or at the end when that lies
  // beyond; the growth is charged to the budget.
  void place(const R2007SectionPage& record, ByteVector bytes) {
    const std::uint64_t position = std::min<std::uint64_t>(record.data_offset, out_.size());
    // The section stays within its cap, and grows by no more than the budget.
    const std::uint64_t limit =
        std::min(kMaxSectionBytes, out_.size() + context_.byte_budget) - position;
    const std::uint64_t length = std::min<std::uint64_t>(bytes.size(), limit);
    const std::uint64_t end = position + length;
    if (end > out_.size()) {
      context_.byte_budget -= end - out_.size();
      out_.resize(static_cast<std::size_t>(end));
    }
    if (length != 0) {
      std::memcpy(out_.data() + position, bytes.data(), static_cast<std::size_t>(length));
    }
    if (section_.name.find("AcDbObjects") != std::string::npos) {
      context_.sections.data_regions.push_back(DataRegion{position, length});
    }
  }

  R2007SectionContext& context_;
  const R2007Section& section_;
  Kind kind_;
  ByteVector out_;
};

}  // namespace

ByteVector decode_r2007_section(R2007SectionContext& context, const R2007Section& section) {
  return SectionDecoder(context, section).run();
}

}  // namespace dwg
