#pragma once
// Writing a plain sfnt font file (TrueType or OpenType) from its tables: the
// common last step of the WOFF and WOFF2 decoders.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tv {

struct SfntTable {
  std::array<std::uint8_t, 4> tag{};  // as stored; ordered byte by byte
  std::vector<std::uint8_t> data;     // without padding
};

// Sum of the bytes read as big-endian u32 words, the last one completed with
// zeros, modulo 2^32.
std::uint32_t sfnt_checksum(std::span<const std::uint8_t> data);

// Tables are sorted by tag (stably), padded to 4 bytes, checksummed, and the
// head table's checkSumAdjustment is set so that the file sums to 0xB1B0AFBA.
// Offsets are 32-bit: the decoders keep their output far below 4 GiB.
std::vector<std::uint8_t> assemble_sfnt(std::uint32_t flavor,
                                        std::vector<SfntTable> tables);

}  // namespace tv
