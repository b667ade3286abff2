#pragma once

#include <cstddef>
#include <cstdint>

#include "dwg/container/dwg_sections.h"
#include "dwg/container/r2004_layout.h"

namespace dwg {

// XOR stream of the 108-byte R2004 file header: a linear congruential
// generator seeded with 1. Does nothing for a null pointer or a zero length.
void unmask_r2004_header(const std::uint8_t* in, std::uint8_t* out, std::size_t length);

// Unmasks one 32-byte data-page header stored at `file_offset`: every
// little-endian word is XORed with 0x4164536B ^ file_offset.
void unmask_page_header(const std::uint8_t* in, std::uint8_t* out, std::uint32_t file_offset);

// The header of the data page at `offset` of the file, unmasked; the caller
// has checked that its 32 bytes lie in the file.
DataPageHeader read_data_page_header(const std::uint8_t* file, std::uint64_t offset);

struct DecompressResult {
  ByteVector bytes;          // exactly the expected size, zeros where nothing was written
  std::size_t produced = 0;  // output position reached
};

// Decompresses an R2004 LZ77 stream into a new buffer of `expected` bytes.
DecompressResult decompress_r2004(const std::uint8_t* src, std::size_t count, std::size_t expected);

// Decompresses into `dest` from `start` up to, not including, `end`; returns
// the bytes written. Back-references are taken from anywhere in `dest` below
// the write position.
std::size_t decompress_r2004_into(const std::uint8_t* src, std::size_t count, std::uint8_t* dest,
                                  std::size_t end, std::size_t start);

// The most bytes `count` compressed bytes can decompress to: every input byte
// adds at most 255 to a run length. Declared sizes above it are caps on
// nothing but zeros.
std::size_t r2004_output_bound(std::size_t count);

}  // namespace dwg
