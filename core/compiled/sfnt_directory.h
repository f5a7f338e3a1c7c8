#pragma once
// The table directory of an sfnt font file, or of the first font of a
// collection, read with the error texts that the user sees for a file that is
// not a font or is damaged.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/base/result.h"

namespace tv {

struct SfntRecord {
  std::uint32_t tag = 0;
  std::uint32_t offset = 0;  // from the start of the file
  std::uint32_t length = 0;
};

struct SfntDirectory {
  std::span<const std::uint8_t> file;  // the whole file, collection included
  std::uint32_t sfnt_version = 0;
  std::vector<SfntRecord> records;
};

// Fails with "An offset was out of bounds" (data ends too early),
// "Invalid sfnt version 0x{8 hex digits}" or "Invalid index 0 for font
// collection" (a collection without a font).
Result<SfntDirectory> read_sfnt_directory(std::span<const std::uint8_t> file);

// The first table with that tag; none when it is absent or reaches past the
// end of the file.
std::optional<std::span<const std::uint8_t>> find_table(const SfntDirectory& dir,
                                                        std::uint32_t tag);

// A table that must be there with at least `min_length` bytes: "the {tag}
// table is missing", or "An offset was out of bounds" when it is cut short.
Result<std::span<const std::uint8_t>> required_table(const SfntDirectory& dir,
                                                     std::uint32_t tag,
                                                     std::size_t min_length);

inline std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}
inline std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}

}  // namespace tv
