/*
 * Builds the whole font in one buffer: a first pass adds up the sizes, then a loop writes each
 * table's directory record and body at offsets already settled. The file is a 12-byte header, 16
 * bytes of record per table, then the bodies in tag order. The head adjustment has to come last,
 * since it depends on every other byte of the finished file.
 */
#include "core/woff/sfnt.h"

#include <algorithm>
#include <cstddef>

#include "core/base/font_numbers.h"

namespace tv {
namespace {

// Rounds up to a multiple of 4: 5 gives 8, while 0 and 8 stay as they are.
std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

std::uint32_t sfnt_checksum(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 4 <= data.size(); i += 4) {
    sum += (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
           (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
  }
  std::uint32_t last = 0;
  // One to three leftover bytes fill the word from the top: AB CD gives 0xABCD0000. With none
  // left, the word is 0 and adds nothing.
  for (int shift = 24; i < data.size(); ++i, shift -= 8) {
    last |= std::uint32_t{data[i]} << shift;
  }
  return sum + last;
}

std::vector<std::uint8_t> assemble_sfnt(std::uint32_t flavor,
                                        std::vector<SfntTable> tables) {
  std::stable_sort(tables.begin(), tables.end(),
                   [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });

  const std::size_t n = tables.size();
  std::uint32_t p = 1;
  std::uint32_t log2p = 0;
  // Finds the largest power of two not above n. Ten tables give p = 8 and log2p = 3, so
  // search_range is 128 and the last header field 160 - 128 = 32.
  while (std::size_t{p} * 2 <= n) {
    p *= 2;
    ++log2p;
  }
  const std::uint32_t search_range = 16 * p;

  std::size_t total = 12 + 16 * n;
  for (const SfntTable& t : tables) total += padded(t.data.size());
  // The zero fill is also the padding: the copies below write only the real bytes.
  std::vector<std::uint8_t> out(total, 0);

  // The last four fields are u16 on disk; the format wants them modulo 2^16.
  write_u32(out, 0, flavor);
  write_u16(out, 4, static_cast<std::uint32_t>(n) & 0xFFFF);
  write_u16(out, 6, search_range & 0xFFFF);
  write_u16(out, 8, log2p & 0xFFFF);
  write_u16(out, 10, (static_cast<std::uint32_t>(16 * n) - search_range) & 0xFFFF);

  std::size_t offset = 12 + 16 * n;
  std::size_t head_at = 0;
  std::size_t head_length = 0;
  bool has_head = false;
  for (std::size_t i = 0; i < n; ++i) {
    const SfntTable& t = tables[i];
    const std::size_t record = 12 + 16 * i;
    std::copy(t.tag.begin(), t.tag.end(), out.begin() + static_cast<std::ptrdiff_t>(record));
    write_u32(out, record + 4, sfnt_checksum(t.data));
    write_u32(out, record + 8, static_cast<std::uint32_t>(offset));
    write_u32(out, record + 12, static_cast<std::uint32_t>(t.data.size()));
    std::copy(t.data.begin(), t.data.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
    if (t.tag == std::array<std::uint8_t, 4>{'h', 'e', 'a', 'd'}) {
      has_head = true;
      head_at = offset;
      head_length = t.data.size();
    }
    offset += padded(t.data.size());
  }

  // A head too short to hold checkSumAdjustment is left as it came: writing
  // the field would spill into the next table.
  if (has_head && head_length >= 12) {
    // The field is zeroed first because the sum covers it too. Bodies start at multiples of 4, so
    // the field is one whole word of that sum, and the unsigned subtraction may wrap.
    write_u32(out, head_at + 8, 0);
    write_u32(out, head_at + 8, 0xB1B0AFBAu - sfnt_checksum(out));
  }
  return out;
}

}  // namespace tv
