#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/container/dwg_sections.h"

namespace dwg {

// Data bytes of one Reed-Solomon codeword of the file header and the system
// pages, and of the data pages.
inline constexpr std::uint64_t kSystemCodewordData = 239;
inline constexpr std::uint64_t kDataCodewordData = 251;
inline constexpr std::uint64_t kCodewordSize = 255;

// The data bytes of `codewords` interleaved codewords: byte j of codeword i
// lies at i + codewords * j. Parity is dropped, nothing is corrected.
ByteVector deinterleave_rs_blocks(const std::uint8_t* data, std::uint64_t length,
                                  std::uint64_t codewords, std::uint64_t data_bytes);

// Encoded size of a system page whose payload is `n` bytes; saturates.
std::uint64_t rs_block_size(std::uint64_t n);

// The most bytes `count` compressed bytes can expand to; saturates.
std::uint64_t r21_output_bound(std::uint64_t count);

// Decompresses an R21 stream into exactly `output_size` bytes, zeros where
// nothing was written; empty for an empty input or size. The caller bounds
// `output_size`.
ByteVector decompress_r21(const std::uint8_t* source, std::uint64_t length,
                          std::uint64_t output_size);

// Appends `count` literal bytes of `source` in the R21 byte order at
// `cursor` and advances it.
void copy_r21_literal(std::uint8_t*& cursor, const std::uint8_t* source, std::size_t count);

// The payload of one system page at `data` (`available` bytes in the file).
ByteVector decode_r2007_system_page(const std::uint8_t* data, std::uint64_t available,
                                    std::uint64_t compressed, std::uint64_t decompressed,
                                    std::uint64_t correction);

// The most bytes decode_r2007_data_page returns for these sizes: the
// decompressed size of a compressed page, never more than its bytes expand
// to, or the bytes from `start` of a stored one.
std::uint64_t r2007_data_page_output(std::uint64_t compressed, std::uint64_t decompressed,
                                     std::uint64_t start);

// The bytes of one data page from byte `start` of its payload. Encoding 4
// is Reed-Solomon interleaved unless `raw` reads it as it lies.
ByteVector decode_r2007_data_page(const std::uint8_t* data, std::uint64_t available,
                                  std::uint64_t compressed, std::uint64_t decompressed,
                                  std::uint64_t encoding, bool raw, std::uint64_t start);

// Whether the buffer begins with the classes sentinel, or with its two
// 8-byte halves exchanged.
bool has_classes_sentinel(const ByteVector& bytes);
bool has_swapped_classes_sentinel(const ByteVector& bytes);

// Exchanges the halves of a swapped sentinel at the start of `bytes`.
void repair_swapped_sentinel(ByteVector& bytes);

// Whether the first section size of an object map is plausible.
bool is_plausible_object_map(const ByteVector& bytes);

// How much the buffer looks like an object map: 0 for fewer than 2 bytes,
// -1 when no pair could be read, else a score that grows with plausible pairs.
std::int64_t score_object_map_candidate(const ByteVector& bytes);

}  // namespace dwg
