/*
 * Checks how tables are joined into an sfnt file and how its words are summed. The assembly tests
 * build small tables by hand, pass them to assemble_sfnt and read the bytes back at fixed places:
 * a 12-byte offset table, then one 16-byte record per table with tag, checksum, offset and length,
 * then the padded data. Expected record checksums come from sfnt_checksum itself, so they rest on
 * the SfntChecksum test, which compares with literal sums.
 */
#include "core/woff/sfnt.h"

#include <gtest/gtest.h>

#include <string>

#include "core/woff/woff_files.h"

namespace tv {
namespace sfnt_test {
namespace {

using testing::u16_at;
using testing::u32_at;

// Reads exactly four characters of `tag`, so the caller fills a shorter tag with spaces.
SfntTable table(const char* tag, std::vector<std::uint8_t> data) {
  SfntTable t;
  for (int i = 0; i < 4; ++i) t.tag[i] = static_cast<std::uint8_t>(tag[i]);
  t.data = std::move(data);
  return t;
}

// The search fields come from the largest power of two not above n. For n = 20 that is 16: range
// 16·16 = 256, selector log2 16 = 4, shift 20·16 − 256 = 64.
TEST(AssembleSfnt, WritesTheOffsetTableForEachTableCount) {
  struct Case { std::size_t n; std::uint16_t range, selector, shift; };
  const Case cases[] = {
      {0, 16, 0, 65520},  // 16·0 − 16, kept modulo 2^16
      {1, 16, 0, 0},
      {3, 32, 1, 16},
      {4, 64, 2, 0},
      {20, 256, 4, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<SfntTable> tables;
    for (std::size_t i = 0; i < c.n; ++i) {
      // Counting from 100 keeps the tags four characters long, distinct and already in order: t100
      // to t119 in the largest case.
      std::string tag = "t" + std::to_string(100 + i);
      tables.push_back(table(tag.c_str(), {1, 2, 3}));
    }
    const std::vector<std::uint8_t> out = assemble_sfnt(0x00010000, tables);
    ASSERT_EQ(out.size(), 12 + 16 * c.n + 4 * c.n);
    EXPECT_EQ(u32_at(out, 0), 0x00010000u);
    EXPECT_EQ(u16_at(out, 4), c.n);
    EXPECT_EQ(u16_at(out, 6), c.range);
    EXPECT_EQ(u16_at(out, 8), c.selector);
    EXPECT_EQ(u16_at(out, 10), c.shift);
  }
}

TEST(AssembleSfnt, SortsByTagStablyAndPadsEachTable) {
  // 'O' (0x4F) sorts before 'c' (0x63): byte order, not alphabetical.
  const std::vector<std::uint8_t> five = {1, 2, 3, 4, 5};
  // The two cmap tables differ in length and content, so a sort that swapped equal tags would
  // show.
  const std::vector<SfntTable> tables = {
      table("name", {9, 9, 9, 9}), table("cmap", five), table("OS/2", {7}),
      table("cmap", {8, 8})};
  const std::vector<std::uint8_t> out = assemble_sfnt(0x4F54544F, tables);

  struct Record { const char* tag; std::uint32_t length; std::vector<std::uint8_t> data; };
  const Record expected[] = {
      {"OS/2", 1, {7}}, {"cmap", 5, five}, {"cmap", 2, {8, 8}}, {"name", 4, {9, 9, 9, 9}}};
  // Table data starts after the header and four records, at 12 + 64 = 76.
  std::uint32_t offset = 12 + 16 * 4;
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::size_t r = 12 + 16 * i;
    EXPECT_EQ(std::string(out.begin() + r, out.begin() + r + 4), expected[i].tag);
    EXPECT_EQ(u32_at(out, r + 4), sfnt_checksum(expected[i].data));
    EXPECT_EQ(u32_at(out, r + 8), offset);
    EXPECT_EQ(u32_at(out, r + 12), expected[i].length);
    const std::uint32_t padded = (expected[i].length + 3) / 4 * 4;
    for (std::uint32_t k = 0; k < padded; ++k) {
      EXPECT_EQ(out[offset + k], k < expected[i].length ? expected[i].data[k] : 0);
    }
    offset += padded;
  }
  EXPECT_EQ(out.size(), offset);
  // The 5-byte table is followed by three zeros: the next table is 8 bytes on.
  EXPECT_EQ(u32_at(out, 12 + 32 + 8) - u32_at(out, 12 + 16 + 8), 8u);
}

TEST(SfntChecksum, CompletesTheLastWordWithZeros) {
  EXPECT_EQ(sfnt_checksum({}), 0u);
  // Two full words and one byte, which counts as 0x80000000. The sum wraps modulo 2^32 to
  // 0x81020303.
  const std::vector<std::uint8_t> d = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
  EXPECT_EQ(sfnt_checksum(d), 0x01020304u + 0xFFFFFFFFu + 0x80000000u);
}

TEST(AssembleSfnt, SetsTheLastHeadAdjustmentSoTheFileSumsToTheMagic) {
  std::vector<std::uint8_t> head(54);
  // Leaves bytes 8 to 11 non-zero, so the file sum comes right only if the value already there is
  // taken into account.
  for (std::size_t i = 0; i < head.size(); ++i) head[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::vector<std::uint8_t> other_head(54, 0x5A);
  const std::vector<std::uint8_t> out =
      assemble_sfnt(0x00010000, {table("head", other_head), table("glyf", {1, 2, 3}),
                                 table("head", head)});
  EXPECT_EQ(sfnt_checksum(out), 0xB1B0AFBAu);

  // Records: glyf, head (first given), head (second given). The checksums are
  // those of the tables as received and are not updated.
  EXPECT_EQ(u32_at(out, 12 + 16 + 4), sfnt_checksum(other_head));
  EXPECT_EQ(u32_at(out, 12 + 32 + 4), sfnt_checksum(head));
  const std::uint32_t first = u32_at(out, 12 + 16 + 8);
  const std::uint32_t second = u32_at(out, 12 + 32 + 8);
  EXPECT_EQ(u32_at(out, first + 8), 0x5A5A5A5Au);  // only the last head is adjusted
  std::vector<std::uint8_t> written(out.begin() + second, out.begin() + second + 54);
  for (std::size_t i = 0; i < 54; ++i) {
    if (i < 8 || i >= 12) {
      EXPECT_EQ(written[i], head[i]) << i;
    }
  }
}

TEST(AssembleSfnt, LeavesAHeadTooShortForTheAdjustmentUntouched) {
  // The adjustment fills bytes 8 to 11, but this table ends after byte 9. A four-byte write would
  // spill into its two padding bytes, hence the checks for zeros there.
  const std::vector<std::uint8_t> short_head = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<std::uint8_t> out =
      assemble_sfnt(0x00010000, {table("head", short_head), table("hhea", {0xAA, 0xBB})});
  const std::uint32_t head_at = u32_at(out, 12 + 8);
  const std::uint32_t hhea_at = u32_at(out, 12 + 16 + 8);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + head_at, out.begin() + head_at + 10),
            short_head);
  EXPECT_EQ(out[head_at + 10], 0);
  EXPECT_EQ(out[head_at + 11], 0);
  EXPECT_EQ(out[hhea_at], 0xAA);
  EXPECT_EQ(out[hhea_at + 1], 0xBB);
}

}  // namespace
}  // namespace sfnt_test
}  // namespace tv
