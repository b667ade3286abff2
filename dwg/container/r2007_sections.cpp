#include "dwg/container/r2007_sections.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// What the debug lines tell of one object-map reading.
struct ReadingScore {
  const char* name;
  std::int64_t score;
  std::string head;
  std::size_t size;
};

ReadingScore score_reading(const char* name, const ByteVector& bytes) {
  return {name, score_object_map_candidate(bytes), hex_prefix(bytes, 12), bytes.size()};
}

// The decoding of one section: its name, kind and what it may still take.
class SectionDecoder {
 public:
  SectionDecoder(R2007SectionContext& context, const R2007Section& section)
      : context_(context),
        section_(section),
        kind_(kind_of(section.name)),
        limit_(section.data_size != 0 ? section.data_size : ~std::uint64_t{0}) {}

  ByteVector run() {
    reserve_output();
    for (const R2007SectionPage& record : section_.pages) {
      PageSource page;
      if (!locate(record, page) || !first_use(record) || !admit(page)) continue;
      place(record, choose(page));
    }
    // Room that pages a bound cut would have filled.
    if (out_.capacity() > out_.size()) out_.shrink_to_fit();
    return std::move(out_);
  }

 private:
  // Sizes the output once for what its pages can place: the furthest end of
  // a page within the section, no more than the budget.
  void reserve_output() {
    std::uint64_t extent = 0;
    for (const R2007SectionPage& record : section_.pages) {
      PageSource page;
      if (!find_page(record, page) || record.data_offset >= limit_) continue;
      const std::uint64_t room = limit_ - record.data_offset;
      extent = std::max(extent, record.data_offset + std::min(primary_size(page), room));
    }
    out_.reserve(
        static_cast<std::size_t>(std::min({extent, kMaxSectionBytes, context_.byte_budget})));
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
    page.uncompressed = record.uncompressed_size;
    return true;
  }

  bool locate(const R2007SectionPage& record, PageSource& page) const {
    if (!find_page(record, page)) return false;
    if (kind_ == Kind::handles || kind_ == Kind::classes || kind_ == Kind::header) {
      debug_log(
          "[DWG] R2007 decode section '%s' page_id=%lld file_off=0x%llx encoded=%zu comp=%zu "
          "uncomp=%llu encoding=%llu\n",
          section_.name.c_str(), static_cast<long long>(record.page_id),
          static_cast<unsigned long long>(page.file_offset), static_cast<std::size_t>(page.encoded),
          static_cast<std::size_t>(page.compressed),
          static_cast<unsigned long long>(record.uncompressed_size),
          static_cast<unsigned long long>(section_.encoding));
    }
    return true;
  }

  // Whether no record has named the page before; a repeat is counted and
  // skipped, so that no page is decoded twice.
  bool first_use(const R2007SectionPage& record) {
    if (context_.used_pages.insert(magnitude(record.page_id)).second) return true;
    debug_log("[DWG] R2007 section '%s' page_id=%lld named again, skipped\n", section_.name.c_str(),
              static_cast<long long>(record.page_id));
    ++context_.lost.repeated;
    return false;
  }

  // Whether the page is decoded: not when it lies beyond the section's size,
  // nor, counted as lost, when it would outgrow the section's cap or the
  // budget. Notes the zeros its placement adds before it.
  bool admit(const PageSource& page) {
    const std::uint64_t position = page.record->data_offset;
    if (position >= limit_) return false;
    const std::uint64_t size = primary_size(page);
    const std::uint64_t kept = std::min(size, limit_ - position);
    gap_ = position > out_.size() ? position - out_.size() : 0;
    if (position <= kMaxSectionBytes && kept <= kMaxSectionBytes - position && affordable(size)) {
      return true;
    }
    debug_log("[DWG] R2007 section '%s' page_id=%lld would outgrow what the file holds\n",
              section_.name.c_str(), static_cast<long long>(page.record->page_id));
    ++context_.lost.over_budget;
    return false;
  }

  // Whether `bytes` more fit the budget next to the current page's gap.
  bool affordable(std::uint64_t bytes) const {
    return bytes <= context_.byte_budget && gap_ <= context_.byte_budget - bytes;
  }

  bool interleaved() const { return section_.encoding == kInterleaved; }

  bool is_stored(const PageSource& page) const {
    return page.uncompressed == 0 || (section_.encoding != 1 && !interleaved());
  }

  // The bytes of the page's first reading.
  std::uint64_t primary_size(const PageSource& page) const {
    if (is_stored(page)) return std::min(page.record->page_size, page.encoded);
    return r2007_data_page_output(page.compressed, page.uncompressed, 0);
  }

  // One reading of the page; empty when it would not fit the budget.
  ByteVector read(const PageSource& page, bool raw, std::uint64_t start) const {
    if (!affordable(r2007_data_page_output(page.compressed, page.uncompressed, start))) return {};
    return decode_r2007_data_page(page.data, page.encoded, page.compressed, page.uncompressed,
                                  section_.encoding, raw, start);
  }

  // A reading charged to the budget.
  ByteVector decode(const PageSource& page, bool raw, std::uint64_t start) {
    ByteVector bytes = read(page, raw, start);
    context_.byte_budget -= bytes.size();
    return bytes;
  }

  // Whether the readings that start 8 and 9 bytes later are tried.
  bool shifted_readings_apply(const PageSource& page) const {
    return interleaved() && page.compressed > 8 && page.compressed < page.uncompressed;
  }

  ByteVector choose(const PageSource& page) {
    if (is_stored(page)) {
      const std::uint64_t count = primary_size(page);
      context_.byte_budget -= count;
      return ByteVector(page.data, page.data + count);
    }
    if (kind_ == Kind::handles) log_handles_deinterleaved(page);
    if (kind_ == Kind::handles && interleaved()) return choose_object_map(page);
    ByteVector primary = decode(page, false, 0);
    if (shifted_readings_apply(page)) pick_shifted(page, primary);
    if (kind_ != Kind::classes || !interleaved()) return primary;
    ByteVector alternative = decode(page, true, 0);
    return classes_choice(page, std::move(primary), std::move(alternative));
  }

  void log_handles_deinterleaved(const PageSource& page) const {
    if (!is_debug_enabled()) return;
    const ByteVector plain = deinterleave_rs_blocks(
        page.data, page.encoded, page.encoded / kCodewordSize, kDataCodewordData);
    debug_log("[DWG] R2007 Handles deinterleaved first 20: %s \n", hex_prefix(plain, 20).c_str());
  }

  // Replaces `primary` by a shifted reading of an object-data or classes page
  // when the content says so; each reading is decoded only when a rule looks
  // at it.
  void pick_shifted(const PageSource& page, ByteVector& primary) {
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
      return;
    }
    if (kind_ == Kind::objects && marker) {
      ByteVector plus9 = decode(page, false, 9);
      if (starts_with_marker(plus9, 0)) {
        debug_log(
            "[DWG] R2007 section '%s' page_id=%lld selected +9 compressed payload candidate\n",
            name, id);
        primary = std::move(plus9);
        return;
      }
    }
    if (kind_ == Kind::objects && page.record->data_offset == 0 && is_debug_enabled()) {
      if (plus8.empty()) plus8 = read(page, false, 8);
      debug_log("[DWG] R2007 AcDbObjects candidates normal=%s skip8=%s\n",
                hex_prefix(primary, 12).c_str(), hex_prefix(plus8, 12).c_str());
    }
  }

  void log_non_interleaved_pick(const PageSource& page) const {
    debug_log(
        "[DWG] R2007 section '%s' page_id=%lld selected non-interleaved data-page candidate\n",
        section_.name.c_str(), static_cast<long long>(page.record->page_id));
  }

  // The object-map reading to keep: the non-interleaved one when only it
  // looks like a map, else the first of the highest score. Besides the best,
  // one reading is held at a time.
  ByteVector choose_object_map(const PageSource& page) {
    std::vector<ReadingScore> scores;
    ByteVector best = decode(page, false, 0);
    const bool primary_plausible = is_plausible_object_map(best);
    scores.push_back(score_reading("primary", best));
    ByteVector alternative = decode(page, true, 0);
    scores.push_back(score_reading("non-interleaved", alternative));
    if (!primary_plausible && is_plausible_object_map(alternative)) {
      log_scores(page, scores);
      log_non_interleaved_pick(page);
      return alternative;
    }
    const std::string alternative_head = hex_prefix(alternative, 4);
    std::size_t best_index = 0;
    const auto keep_if_better = [&](ByteVector& reading) {
      if (scores.back().score <= scores[best_index].score) return;
      best_index = scores.size() - 1;
      best = std::move(reading);
    };
    keep_if_better(alternative);
    alternative = ByteVector();
    if (shifted_readings_apply(page)) {
      for (const auto& [name, start] : {std::pair{"+8", 8}, std::pair{"+9", 9}}) {
        ByteVector reading = decode(page, false, start);
        if (reading.empty()) continue;
        scores.push_back(score_reading(name, reading));
        keep_if_better(reading);
      }
    }
    log_scores(page, scores);
    const long long id = page.record->page_id;
    if (best_index != 0) {
      debug_log(
          "[DWG] R2007 Handles page_id=%lld selected %s candidate score=%lld primary_score=%lld\n",
          id, scores[best_index].name, static_cast<long long>(scores[best_index].score),
          static_cast<long long>(scores[0].score));
    } else if (page.record->data_offset == 0) {
      debug_log("[DWG] R2007 Handles candidate primary=%s alt=%s\n", hex_prefix(best, 16).c_str(),
                alternative_head.c_str());
    }
    return best;
  }

  void log_scores(const PageSource& page, const std::vector<ReadingScore>& scores) const {
    if (!is_debug_enabled() || page.record->data_offset != 0) return;
    std::string line =
        "[DWG] R2007 Handles candidate scores page_id=" + std::to_string(page.record->page_id);
    for (const ReadingScore& reading : scores) {
      line += std::string(" ") + reading.name + "=" + std::to_string(reading.score);
    }
    debug_log("%s\n", line.c_str());
    for (const ReadingScore& reading : scores) {
      debug_log("[DWG] R2007 Handles candidate %s first=%s size=%zu\n", reading.name,
                reading.head.c_str(), reading.size);
    }
  }

  ByteVector classes_choice(const PageSource& page, ByteVector primary,
                            ByteVector alternative) const {
    if (!has_classes_sentinel(primary) && has_classes_sentinel(alternative)) {
      log_non_interleaved_pick(page);
      return alternative;
    }
    if (has_swapped_classes_sentinel(primary)) {
      debug_log("[DWG] R2007 Classes page_id=%lld repaired split initial literal sentinel\n",
                static_cast<long long>(page.record->page_id));
      repair_swapped_sentinel(primary);
      return primary;
    }
    debug_log("[DWG] R2007 Classes candidate primary=%s alt=%s\n", hex_prefix(primary, 4).c_str(),
              hex_prefix(alternative, 4).c_str());
    return primary;
  }

  // Writes the page's bytes at its data offset, up to the section's size;
  // the zeros of a gap before it are charged to the budget.
  void place(const R2007SectionPage& record, const ByteVector& bytes) {
    const std::uint64_t position = record.data_offset;
    const std::uint64_t length = std::min<std::uint64_t>(bytes.size(), limit_ - position);
    if (length != 0) {
      const std::uint64_t end = position + length;
      if (end > out_.size()) {
        context_.byte_budget -= gap_;
        out_.resize(static_cast<std::size_t>(end));
      }
      std::memcpy(out_.data() + position, bytes.data(), static_cast<std::size_t>(length));
    }
    if (section_.name.find("AcDbObjects") != std::string::npos) {
      context_.sections.data_regions.push_back(DataRegion{position, length});
    }
  }

  R2007SectionContext& context_;
  const R2007Section& section_;
  Kind kind_;
  // The section's declared size, or no limit when it declares none.
  std::uint64_t limit_;
  // Zeros that placing the current page adds before it.
  std::uint64_t gap_ = 0;
  ByteVector out_;
};

}  // namespace

ByteVector decode_r2007_section(R2007SectionContext& context, const R2007Section& section) {
  return SectionDecoder(context, section).run();
}

}  // namespace dwg
