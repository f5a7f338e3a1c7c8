/*
 * Checks the UTF-8 reader and writer at the edges of what is well formed. utf8_sequence() measures
 * one sequence at the front of the bytes, and lossy_utf8() and next_utf8() are held to the same
 * measure: one replacement character for each ill-formed prefix it would report.
 */
#include "core/base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tv {
namespace utf8_test {
namespace {

TEST(Utf8Sequence, MeasuresEachLeadAndStopsAtTheFirstBadByte) {
  struct Case {
    const char* why;
    std::string_view bytes;
    std::size_t length;
    bool ok;
  };
  using namespace std::string_view_literals;
  // For bad input the length is the longest prefix that could still begin a character, and at
  // least 1. E2 82 followed by z gives 2, while ED A0 80 gives 1 because A0 may not follow ED. The
  // sv suffix keeps the NUL case one byte long.
  const Case cases[] = {
      {"ASCII", "A"sv, 1, true},
      {"two bytes", "\xC3\xA9"sv, 2, true},
      {"three bytes", "\xE2\x82\xAC"sv, 3, true},
      {"four bytes", "\xF0\x9F\x98\x80"sv, 4, true},
      {"last code point", "\xF4\x8F\xBF\xBF"sv, 4, true},
      {"last before surrogates", "\xED\x9F\xBF"sv, 3, true},
      {"first after surrogates", "\xEE\x80\x80"sv, 3, true},
      {"surrogate", "\xED\xA0\x80"sv, 1, false},
      {"overlong two bytes", "\xC0\xAF"sv, 1, false},
      {"overlong three bytes", "\xE0\x80\xAF"sv, 1, false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF"sv, 1, false},
      {"above U+10FFFF", "\xF4\x90\x80\x80"sv, 1, false},
      {"lead past F4", "\xF5\x80\x80\x80"sv, 1, false},
      {"lone continuation", "\x80"sv, 1, false},
      {"cut short after one", "\xE2\x82"sv, 2, false},
      {"cut short after two", "\xF0\x9F\x98"sv, 3, false},
      {"ASCII breaks it", "\xE2\x82z"sv, 2, false},
      {"NUL is a character", "\0"sv, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Utf8Sequence q = utf8_sequence(c.bytes);
    EXPECT_EQ(q.length, c.length);
    EXPECT_EQ(q.ok, c.ok);
    // This holds because each case has a single sequence, so the whole text is valid exactly when
    // that sequence is.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.ok);
  }
}

TEST(LossyUtf8, OneReplacementPerLongestValidPrefix) {
  // The last case splits its literals because b is a hex digit and would otherwise be read as part
  // of the escape before it.
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"d\xC3\xA9j\xC3\xA0", "d\xC3\xA9j\xC3\xA0"},                       // kept as is
      {"\xE2\x82z", "\xEF\xBF\xBDz"},                                     // one for both bytes
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                                   // truncated at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                           // overlong: one per byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},           // surrogate: one per byte
      {"a\xFF\xFE" "b", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const std::string text = lossy_utf8(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(is_valid_utf8(text));
  }
}

TEST(Utf8CodePoints, EncodeThenDecodeAtEveryLength) {
  for (std::uint32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    SCOPED_TRACE(cp);
    // The leading x shows that append_utf8() adds to the string, and makes decoding start at
    // position 1 instead of 0.
    std::string s = "x";
    append_utf8(s, cp);
    EXPECT_EQ(s.size(), 1 + (cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u));
    EXPECT_TRUE(is_valid_utf8(s));
    std::size_t pos = 1;
    EXPECT_EQ(next_utf8(s, pos), cp);
    EXPECT_EQ(pos, s.size());
  }
}

TEST(Utf8CodePoints, NextSkipsAnIllFormedPrefixAsOneReplacement) {
  const std::string text = "\xE2\x82z\xC0\xC3\xA9";
  std::vector<std::uint32_t> got;
  // The loop has no step of its own: next_utf8() must move pos forward even on bad bytes, or it
  // would not end. Here pos goes 2, 3, 4, 6.
  for (std::size_t pos = 0; pos < text.size();) got.push_back(next_utf8(text, pos));
  EXPECT_EQ(got, (std::vector<std::uint32_t>{0xFFFD, 'z', 0xFFFD, 0xE9}));
}

}  // namespace
}  // namespace utf8_test
}  // namespace tv
