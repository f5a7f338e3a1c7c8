/*
 * Checks that the UTF-8 helpers reject or replace malformed bytes and read back what they write.
 */
#include "control/source/utf8.h"

#include <gtest/gtest.h>

namespace tv {
namespace utf8_test {
namespace {

TEST(Utf8, ValidityAndReplacement) {
  EXPECT_TRUE(is_valid_utf8("Liaisons : arabe \xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));          // cut short
  // A sequence cut short becomes one U+FFFD, not one per byte. The literals are split so that b is
  // not read as a hex digit.
  EXPECT_EQ(lossy_utf8("a\xFF" "b\xE2\x82"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("\xE2\x82z\xC0"), "\xEF\xBF\xBDz\xEF\xBF\xBD");
}

TEST(Utf8, RoundTripOfCodePoints) {
  for (std::uint32_t cp : {0x41u, 0xE9u, 0x2192u, 0xFFFFu, 0x1F600u, 0x10FFFFu}) {
    SCOPED_TRACE(cp);
    std::string s;
    append_utf8(s, cp);
    EXPECT_TRUE(is_valid_utf8(s));
    std::size_t pos = 0;
    EXPECT_EQ(next_utf8(s, pos), cp);
    EXPECT_EQ(pos, s.size());
  }
  std::size_t pos = 0;
  // E2 82 lacks its third byte, so both bytes go as one error and pos stops at z.
  const std::string bad = "\xE2\x82z";
  EXPECT_EQ(next_utf8(bad, pos), 0xFFFDu);
  EXPECT_EQ(pos, 2u);
}

}  // namespace
}  // namespace utf8_test
}  // namespace tv
