/*
 * Finds the tables of one font inside the bytes of a file. read_sfnt_directory locates the font,
 * checks its version and copies its table records; find_table and required_table then search those
 * records in file order. Reading the directory does not check that the tables themselves lie
 * inside the file, so each lookup does so before it makes a span. The directory and the spans it
 * hands out only view the bytes, which must outlive them.
 */
#include "core/compiled/sfnt_directory.h"

#include <cstdio>

#include "core/base/message.h"
#include "core/compiled/tag.h"

namespace tv {
namespace {

Failure out_of_bounds() { return Failure{message(MessageKey::sfnt_out_of_bounds)}; }

// The sum is made in 64 bits so that two 32-bit values cannot wrap: offset 0xFFFFFFFF with length
// 2 gives 0x100000001, where 32 bits would give 1 and pass.
bool fits(std::span<const std::uint8_t> file, std::uint64_t offset, std::uint64_t length) {
  return offset + length <= file.size();
}

}  // namespace

Result<SfntDirectory> read_sfnt_directory(std::span<const std::uint8_t> file) {
  std::uint64_t start = 0;
  if (file.size() >= 4 && be32(file, 0) == make_tag('t', 't', 'c', 'f')) {
    if (!fits(file, 0, 12)) return out_of_bounds();
    const std::uint32_t num_fonts = be32(file, 8);
    // Widened before the multiplication: 0x40000000 fonts times 4 would be 0 in 32 bits.
    if (!fits(file, 12, std::uint64_t{num_fonts} * 4)) return out_of_bounds();
    if (num_fonts == 0) return Failure{message(MessageKey::sfnt_empty_collection)};
    start = be32(file, 12);
  }
  // Only the version is required at first, so a short file that is not a font gets the bad version
  // text rather than the bounds one.
  if (!fits(file, start, 4)) return out_of_bounds();
  SfntDirectory dir;
  dir.file = file;
  dir.sfnt_version = be32(file, start);
  switch (dir.sfnt_version) {
    case 0x00010000:
    case make_tag('O', 'T', 'T', 'O'):
    case make_tag('t', 'r', 'u', 'e'):
      break;
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", dir.sfnt_version);
      return Failure{message(MessageKey::sfnt_bad_version, {text})};
    }
  }
  if (!fits(file, start, 12)) return out_of_bounds();
  const std::size_t num_tables = be16(file, start + 4);
  if (!fits(file, start + 12, 16 * std::uint64_t{num_tables})) return out_of_bounds();
  dir.records.reserve(num_tables);
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::size_t r = static_cast<std::size_t>(start) + 12 + 16 * i;
    // The checksum at r + 4 is left out; tag, offset and length are kept.
    dir.records.push_back({be32(file, r), be32(file, r + 8), be32(file, r + 12)});
  }
  return dir;
}

std::optional<std::span<const std::uint8_t>> find_table(const SfntDirectory& dir,
                                                        std::uint32_t tag) {
  for (const SfntRecord& r : dir.records) {
    if (r.tag != tag) continue;
    // The first record with the tag decides: when it does not fit, a later one with the same tag
    // is not tried.
    if (!fits(dir.file, r.offset, r.length)) return std::nullopt;
    return dir.file.subspan(r.offset, r.length);
  }
  return std::nullopt;
}

Result<std::span<const std::uint8_t>> required_table(const SfntDirectory& dir,
                                                     std::uint32_t tag,
                                                     std::size_t min_length) {
  for (const SfntRecord& r : dir.records) {
    if (r.tag != tag) continue;
    if (!fits(dir.file, r.offset, r.length) || r.length < min_length) return out_of_bounds();
    return dir.file.subspan(r.offset, r.length);
  }
  return Failure{message(MessageKey::sfnt_table_missing, {tag_text(tag)})};
}

}  // namespace tv
