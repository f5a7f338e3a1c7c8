/*
 * Checks that a glyph's category comes from its first code point when it has one, and from its
 * name otherwise. The first table holds the name fixed and varies the code point; the second
 * mostly varies the name.
 */
#include "core/glyphdata/glyph_category.h"

#include <gtest/gtest.h>

namespace tv {
namespace glyph_category_test {
namespace {

using GC = GlyphCategory;

Glyph glyph(std::string name, std::vector<std::uint32_t> unicodes = {}) {
  Glyph g;
  g.name = std::move(name);
  g.unicodes = std::move(unicodes);
  return g;
}

TEST(GlyphCategory, FromTheFirstCodePoint) {
  struct Case {
    std::uint32_t c;
    GC cat;
  };
  // Letters without case, such as 0x4E00 and 0x05D0, are expected as Lowercase, and the control
  // codes that act as white space, such as 0x09 and 0x85, as Space rather than Symbol.
  const Case cases[] = {
      {0x41, GC::Uppercase},   {0x61, GC::Lowercase},   {0x35, GC::Digit},
      {0x21, GC::Punctuation}, {0x5C, GC::Punctuation}, {0x7D, GC::Punctuation},
      {0x23, GC::Symbol},      {0x40, GC::Symbol},      {0x7C, GC::Symbol},
      {0x00, GC::Symbol},      {0x7F, GC::Symbol},      {0x1F, GC::Symbol},
      {0x09, GC::Space},       {0x0D, GC::Space},       {0x20, GC::Space},
      {0x5E, GC::Diacritic},   {0x60, GC::Diacritic},   {0xA8, GC::Diacritic},
      {0xB4, GC::Diacritic},   {0x0301, GC::Diacritic}, {0x02DA, GC::Diacritic},
      {0x00A0, GC::Space},     {0x2009, GC::Space},     {0x3000, GC::Space},
      {0x00C9, GC::Uppercase}, {0x0416, GC::Uppercase}, {0x00E9, GC::Lowercase},
      {0x00AA, GC::Lowercase}, {0x4E00, GC::Lowercase}, {0x05D0, GC::Lowercase},
      {0x00B2, GC::Digit},     {0x0663, GC::Digit},     {0x2167, GC::Uppercase},  // Ⅷ has case
      {0x2180, GC::Lowercase},  // Alphabetic comes before Numeric     {0x00BD, GC::Digit},     {0x00B1, GC::Symbol},
      {0x00AB, GC::Punctuation}, {0x00BF, GC::Punctuation}, {0x2014, GC::Punctuation},
      {0x2039, GC::Punctuation}, {0x203B, GC::Symbol},  {0x20AC, GC::Symbol},
      {0x0085, GC::Space},     {0x0080, GC::Symbol},    {0x00A7, GC::Symbol},
      {0x1F600, GC::Symbol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.c);
    // The extra 0x41 would give Uppercase, so {0x35, 0x41} coming out as Digit shows that the
    // first code point decides.
    EXPECT_EQ(glyph_category(glyph("x", {c.c, 0x41})), c.cat);
  }
}

TEST(GlyphCategory, FromTheNameWithoutCodePoints) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> unicodes;
    GC cat;
  };
  // A name is resolved to a character where possible: "uni0663" gives a Digit, and "Eacute.alt" is
  // judged without its suffix. The ending "comb" is enough for Diacritic even when the rest of the
  // name is unknown.
  const Case cases[] = {
      {"acutecomb", {}, GC::Diacritic},
      {"myaccentcomb", {}, GC::Diacritic},
      {"ornament.1", {}, GC::Other},
      {"a.sc", {}, GC::Lowercase},
      {"Eacute.alt", {}, GC::Uppercase},
      {"uni0663", {}, GC::Digit},
      {"uniD800", {}, GC::Other},          // a surrogate is no character
      {"uniD800comb", {}, GC::Diacritic},  // by the name alone
      {"e", {0x110000}, GC::Other},         // the code point wins over the name
      {"", {}, GC::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(glyph_category(glyph(c.name, c.unicodes)), c.cat);
  }
}

}  // namespace
}  // namespace glyph_category_test
}  // namespace tv
