/*
 * Checks both directions between a four-byte tag and its text: tag_text can write any value, with
 * hex for unprintable bytes, while tag_from_text refuses what is not a proper tag.
 */
#include "core/compiled/tag.h"

#include <gtest/gtest.h>

namespace tv {
namespace tag_test {
namespace {

TEST(TagText, WritesPrintableBytesAndHexForTheRest) {
  struct Case { std::uint32_t tag; const char* text; };
  // The high byte is written first: 0x6B65721F is k, e, r and then 0x1F, which has no printable
  // form.
  const Case cases[] = {
      {make_tag('l', 'i', 'g', 'a'), "liga"},
      {make_tag('c', 'v', 't', ' '), "cvt "},      // a trailing space stays
      {make_tag('~', ' ', '!', 'A'), "~ !A"},
      {0x6B65721F, "ker{0x1F}"},
      {0x7F00E9FF, "{0x7F}{0x00}{0xE9}{0xFF}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tag_text(c.tag), c.text);
  }
}

TEST(TagFromText, AcceptsOneToFourBytesPaddedWithSpaces) {
  struct Case { const char* text; std::optional<std::uint32_t> tag; };
  // Spaces may only pad the end, so "ab" and "ab  " give the same tag, while "ab c" gives none.
  // Refused text gives nullopt, never a shortened tag.
  const Case cases[] = {
      {"wght", make_tag('w', 'g', 'h', 't')},
      {"kern", make_tag('k', 'e', 'r', 'n')},
      {"cv", make_tag('c', 'v', ' ', ' ')},
      {"a", make_tag('a', ' ', ' ', ' ')},
      {"ab  ", make_tag('a', 'b', ' ', ' ')},
      {"!~~~", make_tag('!', '~', '~', '~')},
      {"", std::nullopt},
      {"wghts", std::nullopt},      // five bytes
      {" wgh", std::nullopt},       // begins with a space
      {"w g", std::nullopt},        // a letter after a space
      {"ab c", std::nullopt},
      {"wg\x7F", std::nullopt},
      {"wg\t", std::nullopt},
      {"\xC3\xA9t", std::nullopt},  // "ét": bytes above 0x7E
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tag_from_text(c.text), c.tag);
  }
}

}  // namespace
}  // namespace tag_test
}  // namespace tv
