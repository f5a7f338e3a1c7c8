/*
 * Checks the text shown around a single character, the mapping from a glyph name's suffix to an
 * OpenType feature tag, the templates for Arabic joining forms, and the test for characters that
 * leave no ink. Each table pairs an input with its full expected result, mostly one row per
 * script, case or kind of character. Invalid code points and unknown suffixes have expected
 * results too: an empty string or an empty optional.
 */
#include "control/links/samples.h"

#include <gtest/gtest.h>

namespace tv {
namespace samples_test {
namespace {

TEST(SampleTextForCodepoint, TemplateByScriptCaseAndKind) {
  struct Case {
    std::uint32_t c;
    const char* sample;
  };
  // Letters are framed by neighbours of their own script and case, while combining marks are put
  // on base letters instead. A surrogate (0xD800) and a value past U+10FFFF have no valid UTF-8
  // form and give an empty string.
  const Case cases[] = {
      {0x61, "nnann ooaoo"},
      {0x41, "HHAHH OOAOO"},
      {0x35, "00500 11511"},
      {0xB2, "00\u00B200 11\u00B211"},  // superscript two is numeric
      {0x2C, "HH,HH nn,nn"},
      {0xA0, "H\u00A0H n\u00A0n"},
      {0x7F, "HH\x7FHH nn\x7Fnn"},  // a control, but not below U+0020
      {0xE9, "nn\u00E9nn oo\u00E9oo"},
      {0x3A3, "\u0397\u0397\u03A3\u0397\u0397 \u039F\u039F\u03A3\u039F\u039F"},
      {0x3C3, "\u03B7\u03B7\u03C3\u03B7\u03B7 \u03BF\u03BF\u03C3\u03BF\u03BF"},
      {0x416, "\u041D\u041D\u0416\u041D\u041D \u041E\u041E\u0416\u041E\u041E"},
      {0x436, "\u043D\u043D\u0436\u043D\u043D \u043E\u043E\u0436\u043E\u043E"},
      {0x301, "o\u0301 n\u0301 H\u0301 \u03B1\u0301"},
      {0x20D7, "o\u20D7 n\u20D7 H\u20D7"},
      {0x2BC, "HH\u02BCHH nn\u02BCnn"},  // a modifier letter is no mark here
      {0x5B4, "\u05D1\u05B4 \u05E9\u05B4 \u05D4\u05B4"},
      {0x64E, "\u0628\u064E \u0633\u064E\u0628 \u0645\u064E"},
      {0x5D0, "\u05D0 \u05D4\u05D4\u05D0\u05D4\u05D4 \u05E1\u05E1\u05D0\u05E1\u05E1"},
      {0x628, "\u0628  \u0628\u0628\u0628  \u0633\u0628"},
      {0x915, "\u0915\u0915\u0915 \u0915"},
      {0x2500, "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500  H\u2500H\u2500H\u2500H\u2500"},
      {0xD800, ""},
      {0x110000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(sample_text_for_codepoint(c.c), c.sample);
  }
}

TEST(SampleTemplates, GreekAndCyrillicLettersAreNotLatin) {
  // Every letter of the Greek and Cyrillic samples outside the reviewed
  // character is above U+0370.
  for (std::uint32_t c : {0x3A3u, 0x3C3u, 0x416u, 0x436u}) {
    // In UTF-8 every byte of a non-ASCII character is 0x80 or higher, so one stray Latin neighbour
    // such as H (0x48) would fail the byte check.
    const std::string s = sample_text_for_codepoint(c);
    for (unsigned char b : s) EXPECT_TRUE(b == ' ' || b >= 0x80) << c;
  }
}

TEST(FeatureForSuffix, NamesAndTags) {
  struct Case {
    const char* suffix;
    std::optional<std::string> tag;
  };
  // Only the part before the first dot decides: "sc.ss01" gives smcp, "ss01.sc" gives ss01. A
  // stylistic set needs two digits, so "ss1" and "ssab" give nothing. "init" has no tag here, but
  // it does have a template in joining_form_template.
  const Case cases[] = {
      {"sc", "smcp"},   {"sc.ss01", "smcp"}, {"ss01.sc", "ss01"}, {"ss1", std::nullopt},
      {"SC", std::nullopt}, {"cv99", "cv99"}, {"init", std::nullopt}, {"", std::nullopt},
      {"osf", "onum"},  {"superior", "sups"}, {"inferior", "subs"}, {"swash", "swsh"},
      {"frac", "frac"}, {"ssab", std::nullopt}, {"tf", "tnum"},    {"locl", "locl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    EXPECT_EQ(feature_for_suffix(c.suffix), c.tag);
  }
}

// "{b}" marks where the glyph goes; the beh beside it sits on the side where that form joins.
TEST(JoiningFormTemplate, ExactSuffixOnly) {
  EXPECT_EQ(joining_form_template("medi"), "\u0628{b}\u0628");
  EXPECT_EQ(joining_form_template("init"), "{b}\u0628");
  EXPECT_EQ(joining_form_template("fina"), "\u0628{b}");
  EXPECT_EQ(joining_form_template("isol"), "{b}");
  EXPECT_FALSE(joining_form_template("Medi"));
  EXPECT_FALSE(joining_form_template("medi2"));
}

TEST(IsBlankCodepoint, SpacesControlsAndInvisibles) {
  for (std::uint32_t c : {0x0u, 0x9u, 0x1Fu, 0x20u, 0x85u, 0xA0u, 0xADu, 0x1680u, 0x2000u, 0x200Au,
                          0x200Bu, 0x200Fu, 0x2028u, 0x202Fu, 0x205Fu, 0x2060u, 0x2064u, 0x3000u,
                          0xFEFFu})
    EXPECT_TRUE(is_blank_codepoint(c)) << c;
  // These are near misses: 0x7F is a control yet not blank, and 0x2065 comes right after the blank
  // 0x2064.
  for (std::uint32_t c : {0x21u, 0x7Fu, 0x2010u, 0x2065u, 0x41u, 0x110000u})
    EXPECT_FALSE(is_blank_codepoint(c)) << c;
}

}  // namespace
}  // namespace samples_test
}  // namespace tv
